/*
 * Maps each RequestStatus to its fixed English name.
 */
#include "transport/request_spec.h"

namespace quorvane::transport {

const char* status_name(RequestStatus status) {
    switch (status) {
        case RequestStatus::Completed:
            return "completed";
        case RequestStatus::TimedOut:
            return "timed out";
        case RequestStatus::Cancelled:
            return "cancelled";
        case RequestStatus::NotSent:
            return "not sent";
        case RequestStatus::TooLarge:
            return "too large";
        case RequestStatus::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators, such as an integer cast to the enum.
    return "failed";
}

}  // namespace quorvane::transport

/*
 * A request that never completed gives an empty answer. A status of 400 or more gives no bytes,
 * with gone set only for 404 or 410. Otherwise the body is moved in.
 */
#include "generation/picture_answer.h"

#include <utility>

namespace quorvane::generation {

PictureAnswer picture_answer(transport::WebFile file) {
    PictureAnswer answer;
    if (file.status != transport::RequestStatus::Completed) {
        return answer;
    }
    if (file.http_status >= 400) {
        answer.gone = file.http_status == 404 || file.http_status == 410;
        return answer;
    }
    answer.bytes = std::move(file.body);
    return answer;
}

}  // namespace quorvane::generation

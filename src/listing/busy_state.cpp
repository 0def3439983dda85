/*
 * Reads both atomic flags to apply the button rule.
 */
#include "listing/busy_state.h"

namespace quorvane::listing {

bool add_button_allowed(const BusyState& busy) {
    return !busy.generation_running.load() && !busy.collection_running.load();
}

}  // namespace quorvane::listing

#include "listing/busy_state.h"

namespace quorvane::listing {

bool add_button_allowed(const BusyState& busy) {
    return !busy.generation_running.load() && !busy.collection_running.load();
}

void refresh_add_button(ui::WindowSurface& surface, const BusyState& busy) {
    surface.write_flag(ui::main_window::kAddButton, ui::FlagProperty::Disabled, !add_button_allowed(busy));
}

}  // namespace quorvane::listing

#include "listing/busy_state.h"

namespace quorvane::listing {

void refresh_add_button(ui::WindowSurface& surface, const BusyState& busy) {
    const bool in_progress = busy.generation_running.load() || busy.collection_running.load();
    surface.write_flag(ui::main_window::kAddButton, ui::FlagProperty::Disabled, in_progress);
}

}  // namespace quorvane::listing

#include "generation/stage_context.h"

#include "common/files.h"
#include "ui/operation_log.h"

namespace quorvane::generation {

void StageContext::log(std::string_view text) const {
    if (surface != nullptr && !is_stopped()) {
        ui::OperationLog(*surface).log_line(text);
    }
}

bool StageContext::checked(ui::ControlId box) const {
    return surface != nullptr && !is_stopped() && surface->read_flag(box, ui::FlagProperty::Checked);
}

bool StageContext::write_file(const std::string& path, std::string_view bytes) const {
    return !is_stopped() && common::write_file(path, bytes);
}

}  // namespace quorvane::generation

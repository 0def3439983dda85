#include "listing/page_range.h"

#include <cstdint>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"

namespace quorvane::listing {

using namespace common::literals;
namespace pr = ui::page_range;

bool confirm_page_range(ui::WindowSurface& surface, ListingPlan& plan) {
    const std::int64_t first = common::text_to_int(surface.read_text(pr::kFirstPageBox));
    const std::int64_t last = common::text_to_int(surface.read_text(pr::kLastPageBox));
    const std::int64_t total = plan.last_page;
    const std::string* rejection = nullptr;
    if (last > total || first >= total || first <= 0 || last <= 0) {
        rejection = &"起始页或结束页输入有误！请修改！"_gbk;
    } else if (last - first > kMaxRangeSpan || last < first) {
        rejection = &"超始页大于结束页或间隔大于35页！请修改！"_gbk;
    }
    if (rejection != nullptr) {
        surface.write_text(pr::kMessage, *rejection);
        surface.write_flag(pr::kMessage, ui::FlagProperty::Visible, true);
        return false;
    }
    surface.write_flag(pr::kMessage, ui::FlagProperty::Visible, false);
    plan.last_page = static_cast<int>(last);
    plan.pages_done = static_cast<int>(first - 1);
    plan.range_pending = false;
    surface.close_window(ui::windows::kPageRange);
    return true;
}

bool prompt_page_range(ui::WindowSurface& surface, ListingPlan& plan) {
    if (plan.last_page <= kPagesWithoutPrompt) {
        return true;
    }
    plan.range_pending = true;
    surface.open_window(ui::windows::kPageRange, true);
    if (plan.range_pending) {
        plan.range_pending = false;
        return false;
    }
    return true;
}

}  // namespace quorvane::listing

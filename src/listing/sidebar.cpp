/*
 * Runs the navigation bar and the address box's placeholder. choose_sidebar_item looks up an
 * item's definition and writes its banner picture, hint, caption and page to the window, switching
 * the mode when the item names a different one. The press and focus handlers remove a placeholder
 * when the box is pressed and put the mode's placeholder back when it is left empty.
 * placeholder_of ties these together by comparing the box's text with the mode names.
 */
#include "listing/sidebar.h"

#include "common/gbk_literal.h"

namespace quorvane::listing {

using namespace common::literals;
namespace mw = ui::main_window;

const std::string& single_mode() {
    return "单品"_gbk;
}
const std::string& list_mode() {
    return "列表"_gbk;
}
const std::string& shop_mode() {
    return "店铺"_gbk;
}

std::string placeholder_of(std::string_view mode) {
    if (mode == single_mode()) {
        return "请输入宝贝地址"_gbk;
    }
    if (mode == list_mode()) {
        return "请输入列表地址"_gbk;
    }
    if (mode == shop_mode()) {
        return "请输入店铺地址"_gbk;
    }
    return {};
}

namespace {

struct SidebarItem {
    std::string hint;     // banner text 透明标签14
    std::string caption;  // address caption 透明标签1; "" leaves it unchanged
    int page;             // page of 高级选择夹1
    std::string mode;     // "" leaves the mode unchanged
};

// Item 1 clears the hint and shows page 0, items 2 to 4 show page 1, item 5 shows page 2, and item
// 6 falls to the default with page 3; only items 2 to 4 set a caption or a mode.
SidebarItem item_definition(int item) {
    switch (item) {
        case 1:
            return {"", "", 0, ""};
        case 2:
            return {"【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个"_gbk,
                    "宝贝地址："_gbk, 1, single_mode()};
        case 3:
            return {"【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集"_gbk,
                    "列表地址："_gbk, 1, list_mode()};
        case 4:
            return {"【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集"_gbk,
                    "店铺地址："_gbk, 1, shop_mode()};
        case 5:
            return {"可以对采集的一些信息进行设置"_gbk, "", 2, ""};
        default:
            return {"", "", 3, ""};
    }
}

}  // namespace

void choose_sidebar_item(ui::WindowSurface& surface, ListingMode& mode, int item) {
    // Item 7 is handled before the range test, which would otherwise drop it, and it touches
    // nothing else in the window.
    if (item == 7) {
        surface.open_window(ui::windows::kExitConfirm, true);
        return;
    }
    if (item < 1 || item > 6) {
        return;
    }
    const SidebarItem definition = item_definition(item);
    // Item n shows picture n - 1 of kBannerPictures, so item 4 shows the fourth name.
    surface.write_text(mw::kBanner, kBannerPictures[item - 1], ui::TextProperty::Picture);
    surface.write_text(mw::kHint, definition.hint);
    if (!definition.caption.empty()) {
        surface.write_text(mw::kAddressCaption, definition.caption);
    }
    surface.write_number(mw::kPages, ui::NumberProperty::CurrentPage, definition.page);
    // The placeholder is written only on a real change, so picking the current mode again keeps
    // whatever the box holds.
    if (!definition.mode.empty() && definition.mode != mode) {
        mode = definition.mode;
        surface.write_text(mw::kAddressBox, placeholder_of(mode));
    }
}

void address_box_pressed(ui::WindowSurface& surface) {
    const std::string text = surface.read_text(mw::kAddressBox);
    for (const std::string* mode : {&single_mode(), &list_mode(), &shop_mode()}) {
        // Only an exact placeholder is cleared; a typed address stays.
        if (text == placeholder_of(*mode)) {
            surface.write_text(mw::kAddressBox, "");
            return;
        }
    }
}

void address_box_focus_lost(ui::WindowSurface& surface, const ListingMode& mode) {
    if (surface.read_text(mw::kAddressBox).empty() && !mode.empty()) {
        surface.write_text(mw::kAddressBox, placeholder_of(mode));
    }
}

}  // namespace quorvane::listing

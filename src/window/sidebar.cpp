/*
 * Turns navigation-bar numbers into items and runs an item by writing its banner picture, hint,
 * address caption and page to the surface, switching the listing mode when the item defines a
 * different one. AddressBox::untouched is shared by the address-box functions: a mode change, and
 * a focus loss on an empty box, set it; address_box_touched clears it; address_to_collect reads it
 * to answer an empty box with the mode's placeholder.
 */
#include "window/sidebar.h"

#include "common/gbk_literal.h"

namespace quorvane::window {

using namespace common::literals;
namespace mw = ui::main_window;

std::optional<NavigationItem> navigation_item(int number) {
    // The enum's first and last values bound the range, so 0 or 8 give nothing and 1 to 7 map
    // directly.
    if (number < static_cast<int>(NavigationItem::Start) || number > static_cast<int>(NavigationItem::Exit)) {
        return std::nullopt;
    }
    return static_cast<NavigationItem>(number);
}

std::string_view banner_picture(NavigationItem item) {
    if (item == NavigationItem::Exit) {
        return {};
    }
    // Item values 1 to 6 index entries 0 to 5; Exit is answered first because its index 6 is past
    // the six names. Example: Settings (5) gives kBannerPictures[4], "banner_settings".
    return kBannerPictures[static_cast<int>(item) - 1];
}

const std::string& placeholder_of(listing::ListingMode mode) {
    // Static so the None case can be returned by reference and stays valid after the call.
    static const std::string none;
    switch (mode) {
        case listing::ListingMode::Single:
            return "请输入宝贝地址"_gbk;
        case listing::ListingMode::List:
            return "请输入列表地址"_gbk;
        case listing::ListingMode::Shop:
            return "请输入店铺地址"_gbk;
        case listing::ListingMode::None:
            break;
    }
    return none;
}

namespace {

struct SidebarItem {
    std::string hint;           // banner text kHint
    std::string caption;        // address caption kAddressCaption; "" leaves it unchanged
    int page;                   // page of kPages
    listing::ListingMode mode;  // None leaves the mode unchanged
};

SidebarItem item_definition(NavigationItem item) {
    switch (item) {
        case NavigationItem::Start:
            return {"", "", 0, listing::ListingMode::None};
        case NavigationItem::Single:
            return {"【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个"_gbk,
                    "宝贝地址："_gbk, 1, listing::ListingMode::Single};
        case NavigationItem::List:
            return {"【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集"_gbk,
                    "列表地址："_gbk, 1, listing::ListingMode::List};
        case NavigationItem::Shop:
            return {"【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集"_gbk,
                    "店铺地址："_gbk, 1, listing::ListingMode::Shop};
        case NavigationItem::Settings:
            return {"可以对采集的一些信息进行设置"_gbk, "", 2, listing::ListingMode::None};
        case NavigationItem::Help:
        case NavigationItem::Exit:
            break;
    }
    // Help lands here with empty texts and page 3; Exit does too, though choose_sidebar_item
    // answers Exit before asking.
    return {"", "", 3, listing::ListingMode::None};
}

}  // namespace

void choose_sidebar_item(ui::WindowSurface& surface, listing::ListingMode& mode, AddressBox& box,
                         NavigationItem item) {
    if (item == NavigationItem::Exit) {
        surface.open_window(ui::windows::kExitConfirm, true);
        return;
    }
    const SidebarItem definition = item_definition(item);
    surface.write_text(mw::kBanner, banner_picture(item), ui::TextProperty::Picture);
    // Written even when empty, so Start and Help clear the previous hint.
    surface.write_text(mw::kHint, definition.hint);
    if (!definition.caption.empty()) {
        surface.write_text(mw::kAddressCaption, definition.caption);
    }
    surface.write_number(mw::kPages, ui::NumberProperty::CurrentPage, definition.page);
    // Choosing the mode already in force keeps the box's text and flag. Example: going from Single
    // to List empties the box, shows "请输入列表地址" and makes the box untouched again.
    if (definition.mode != listing::ListingMode::None && definition.mode != mode) {
        mode = definition.mode;
        surface.write_text(mw::kAddressBox, "");
        surface.write_text(mw::kAddressBox, placeholder_of(mode), ui::TextProperty::Placeholder);
        box.untouched = true;
    }
}

void address_box_touched(AddressBox& box) {
    box.untouched = false;
}

void address_box_focus_lost(ui::WindowSurface& surface, listing::ListingMode mode, AddressBox& box) {
    // Without a mode there is no placeholder to fall back on, so the flag is left as it is.
    if (surface.read_text(mw::kAddressBox).empty() && mode != listing::ListingMode::None) {
        box.untouched = true;
    }
}

std::string address_to_collect(ui::WindowSurface& surface, listing::ListingMode mode, const AddressBox& box) {
    std::string text = surface.read_text(mw::kAddressBox);
    if (text.empty() && box.untouched) {
        return placeholder_of(mode);
    }
    return text;
}

void ask_exit(ui::WindowSurface& surface) {
    surface.open_window(ui::windows::kExitConfirm, true);
}

}  // namespace quorvane::window

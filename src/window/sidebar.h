// The navigation bar's items and the address box's placeholder texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_plan.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// The navigation bar's seven items, numbered as the bar shows them from the left.
enum class NavigationItem : int {
    Start = 1,     // "开始页面"
    Single = 2,    // "单个采集"
    List = 3,      // "列表采集"
    Shop = 4,      // "店铺采集"
    Settings = 5,  // "下载配置"
    Help = 6,      // "使用帮助"
    Exit = 7,      // "退出系统"
};

// The item of a bar position 1 to 7; nothing for any other number.
std::optional<NavigationItem> navigation_item(int number);

// The picture names (TextProperty::Picture of the banner kBanner) that items Start to Help show; the desktop
// program maps each to an image of its resources.
inline constexpr std::string_view kBannerPictures[] = {
    "banner_start", "banner_single", "banner_list", "banner_shop", "banner_settings", "banner_help",
};

// The banner picture of an item (Exit has none and gives "").
std::string_view banner_picture(NavigationItem item);

// The placeholder of a mode ("请输入宝贝地址", "请输入列表地址", "请输入店铺地址", GBK); "" for None.
const std::string& placeholder_of(listing::ListingMode mode);

// The address box kAddressBox beside its text: whether the box is still untouched behind its placeholder
// (not pressed, not edited since the mode changed or since it was left empty). The placeholder is only
// ever the box's grey hint; an untouched empty box reads as the placeholder's text (address_to_collect),
// so "添加到列表" answers it as it always has.
struct AddressBox {
    bool untouched = true;
};

// Runs a navigation-bar item: banner text, picture, address caption, page and mode as the items define
// them; when items Single to Shop change the mode, the address box is emptied and shows the mode's
// placeholder, untouched. Exit opens the exit confirmation (modal).
void choose_sidebar_item(ui::WindowSurface& surface, listing::ListingMode& mode, AddressBox& box,
                         NavigationItem item);

// The address box was pressed with the left button or edited by the user: it is no longer untouched.
void address_box_touched(AddressBox& box);

// The address box lost the focus: an empty box of a collection mode is untouched again.
void address_box_focus_lost(ui::WindowSurface& surface, listing::ListingMode mode, AddressBox& box);

// The address "添加到列表" collects: the box's text, or the mode's placeholder for an empty untouched box.
std::string address_to_collect(ui::WindowSurface& surface, listing::ListingMode mode, const AddressBox& box);

// Opens the exit confirmation "退出程序？" modally and returns when it has closed. Its "确 定" ends the
// process (app::end_process_now); "取 消" and its close box only close it.
void ask_exit(ui::WindowSurface& surface);

}  // namespace quorvane::window

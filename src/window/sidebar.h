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

// Runs a navigation-bar item: banner text, picture, address caption, page and mode as the items define
// them; items Single to Shop put their placeholder into the address box when the mode changes; Exit opens
// the exit confirmation (modal).
void choose_sidebar_item(ui::WindowSurface& surface, listing::ListingMode& mode, NavigationItem item);

// The address box was pressed with the left button: a placeholder in it (of any mode) is removed.
void address_box_pressed(ui::WindowSurface& surface);

// The address box lost the focus: when it is empty, the current mode's placeholder goes back in.
void address_box_focus_lost(ui::WindowSurface& surface, listing::ListingMode mode);

// Opens the exit confirmation "退出程序？" modally and returns when it has closed. Its "确 定" ends the
// process (app::end_process_now); "取 消" and its close box only close it.
void ask_exit(ui::WindowSurface& surface);

}  // namespace quorvane::window

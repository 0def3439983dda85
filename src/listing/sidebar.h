// The navigation bar's items and the address box's placeholder texts.
#pragma once

#include <string>
#include <string_view>

#include "listing/listing_plan.h"
#include "ui/window_surface.h"

namespace quorvane::listing {

// The picture names (TextProperty::Picture of the banner 画板8) that items 1 to 6 show; the desktop
// program maps each to an image of its resources.
inline constexpr std::string_view kBannerPictures[] = {
    "banner_start", "banner_single", "banner_list", "banner_shop", "banner_settings", "banner_help",
};

// The collection modes (GBK texts "单品", "列表", "店铺").
const std::string& single_mode();
const std::string& list_mode();
const std::string& shop_mode();

// The placeholder of a mode ("请输入宝贝地址", "请输入列表地址", "请输入店铺地址"); "" for no mode.
std::string placeholder_of(std::string_view mode);

// Runs navigation-bar item 1 to 7: banner text, picture, address caption, page and mode as the items
// define them; items 2 to 4 put their placeholder into the address box when the mode changes; item 7 opens
// the exit confirmation (modal). Any other number does nothing.
void choose_sidebar_item(ui::WindowSurface& surface, ListingMode& mode, int item);

// The address box was pressed with the left button: a placeholder in it (of any mode) is removed.
void address_box_pressed(ui::WindowSurface& surface);

// The address box lost the focus: when it is empty, the current mode's placeholder goes back in.
void address_box_focus_lost(ui::WindowSurface& surface, const ListingMode& mode);

}  // namespace quorvane::listing

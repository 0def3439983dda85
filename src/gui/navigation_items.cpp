// What navigation items 1 to 6 and the address box's placeholder rules do to the main window.
#include <array>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "gui/desktop_app.h"
#include "gui/qt_surface.h"

namespace quorvane::gui {

namespace m = ui::main_window;

namespace {

// One row per navigation item, item n at kItems[n - 1]: page is the value written as the pages'
// current page, hint the text written to kHint (an empty string clears it), caption and mode
// nullptr leave the window's text and mode as they are, and placeholder is read only where mode is
// set.
struct ItemEffect {
    int page;
    const char* hint;     // banner text
    const char* caption;  // address caption; nullptr leaves it
    const char* mode;     // nullptr leaves the mode
    const char* placeholder;
};

// Items 2 to 4 are the three listing modes and the only rows with a caption, mode and placeholder;
// address_box_pressed and address_box_left read only those rows and convert their placeholder and
// mode, so those fields must stay non-null there.
const std::array<ItemEffect, 6> kItems = {{
    {0, "", nullptr, nullptr, nullptr},
    {1, "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", "宝贝地址：", "单品",
     "请输入宝贝地址"},
    {1, "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", "列表地址：", "列表",
     "请输入列表地址"},
    {1, "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", "店铺地址：", "店铺",
     "请输入店铺地址"},
    {2, "可以对采集的一些信息进行设置", nullptr, nullptr, nullptr},
    {3, "", nullptr, nullptr, nullptr},
}};

// The table holds UTF-8 literals while the surface reads and writes GBK bytes, so every write and
// comparison goes through this conversion.
std::string gbk(const char* utf8) {
    return common::utf8_to_gbk(utf8);
}

}  // namespace

void DesktopApp::choose_item_locally(int item) {
    // Item 7 and any other number outside 1 to 6 change nothing here.
    if (item < 1 || item > 6) {
        return;
    }
    const ItemEffect& effect = kItems[static_cast<std::size_t>(item - 1)];
    QtSurface& s = *surface_;
    s.write_text(m::kBanner, ui::pictures::kBanners[item - 1], ui::TextProperty::Picture);
    s.write_text(m::kHint, gbk(effect.hint));
    if (effect.caption != nullptr) {
        s.write_text(m::kAddressCaption, gbk(effect.caption));
    }
    if (effect.mode != nullptr) {
        const std::string mode = gbk(effect.mode);
        // The box is overwritten with the new placeholder only when the mode changes, so choosing
        // the current listing item again leaves the box's text; switching from item 2 to item 3
        // replaces it with item 3's placeholder.
        if (state_.listing_mode != mode) {
            s.write_text(m::kAddressBox, gbk(effect.placeholder));
        }
        state_.listing_mode = mode;
    }
    s.write_number(m::kPages, ui::NumberProperty::CurrentPage, effect.page);
}

// Any of the three placeholders is cleared, not only the current mode's, while any other text
// stays.
void DesktopApp::address_box_pressed() {
    const std::string text = surface_->read_text(m::kAddressBox);
    for (int item = 2; item <= 4; ++item) {
        if (text == gbk(kItems[static_cast<std::size_t>(item - 1)].placeholder)) {
            surface_->write_text(m::kAddressBox, "");
            return;
        }
    }
}

// Refills an empty box with the current mode's placeholder; with a mode matching none of items 2
// to 4 the box stays empty.
void DesktopApp::address_box_left() {
    if (!surface_->read_text(m::kAddressBox).empty()) {
        return;
    }
    for (int item = 2; item <= 4; ++item) {
        const ItemEffect& effect = kItems[static_cast<std::size_t>(item - 1)];
        if (state_.listing_mode == gbk(effect.mode)) {
            surface_->write_text(m::kAddressBox, gbk(effect.placeholder));
        }
    }
}

}  // namespace quorvane::gui

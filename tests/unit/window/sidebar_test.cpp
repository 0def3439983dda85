/*
 * Tests the sidebar handlers. For the mode items, choose_sidebar_item switches the listing mode,
 * address caption, placeholder, hint, page and banner; for the other items it switches only the
 * page, hint and banner, and Exit just opens the exit confirmation. AddressBox carries an
 * untouched flag that choose_sidebar_item, address_box_touched, address_box_focus_lost and
 * address_to_collect share. That flag decides whether the placeholder text stands in for an empty
 * box. navigation_item maps sidebar positions to items.
 */
#include "window/sidebar.h"

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "support/headless_surface.h"

namespace quorvane::window {
namespace {

using listing::ListingMode;

using namespace common::literals;
namespace mw = ui::main_window;

// Surface texts are held GBK-encoded, so this converts them to UTF-8 to compare with the plain
// literals.
std::string utf8_text(ui::HeadlessSurface& surface, ui::ControlId control,
                      ui::TextProperty property = ui::TextProperty::Text) {
    return common::gbk_to_utf8(surface.read_text(control, property));
}

TEST(ChooseSidebarItem, ModeItemsSetTheirTextsPageAndPlaceholder) {
    ui::HeadlessSurface surface;
    ListingMode mode = ListingMode::None;
    // The box starts with untouched false, so the first mode choice is seen setting it.
    AddressBox box{false};
    choose_sidebar_item(surface, mode, box, NavigationItem::List);
    EXPECT_EQ(mode, ListingMode::List);
    EXPECT_TRUE(box.untouched);
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox), "");
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox, ui::TextProperty::Placeholder), "请输入列表地址");
    EXPECT_EQ(utf8_text(surface, mw::kAddressCaption), "列表地址：");
    EXPECT_EQ(utf8_text(surface, mw::kHint),
              "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集");
    // The list mode shows page 1 of the pages control; the next test shows that Start uses 0,
    // Settings 2 and Help 3.
    EXPECT_EQ(surface.read_number(mw::kPages, ui::NumberProperty::CurrentPage), 1);
    EXPECT_EQ(surface.read_text(mw::kBanner, ui::TextProperty::Picture), "banner_list");

    // The same mode again leaves what the user typed; another mode empties the box behind its placeholder.
    surface.write_text(mw::kAddressBox, "http://shop.test/");
    // Marks the box as edited. Choosing the same mode then keeps the typed text and leaves the
    // flag false, while switching mode empties the box and sets untouched again.
    address_box_touched(box);
    choose_sidebar_item(surface, mode, box, NavigationItem::List);
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox), "http://shop.test/");
    EXPECT_FALSE(box.untouched);
    choose_sidebar_item(surface, mode, box, NavigationItem::Single);
    EXPECT_EQ(mode, ListingMode::Single);
    EXPECT_TRUE(box.untouched);
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox), "");
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox, ui::TextProperty::Placeholder), "请输入宝贝地址");
    EXPECT_EQ(utf8_text(surface, mw::kAddressCaption), "宝贝地址：");
    choose_sidebar_item(surface, mode, box, NavigationItem::Shop);
    EXPECT_EQ(mode, ListingMode::Shop);
    EXPECT_EQ(utf8_text(surface, mw::kAddressBox, ui::TextProperty::Placeholder), "请输入店铺地址");
    EXPECT_EQ(utf8_text(surface, mw::kHint),
              "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集");
}

TEST(ChooseSidebarItem, OtherItemsKeepModeAndCaption) {
    struct Item {
        NavigationItem number;
        int page;
        const char* hint;
        const char* picture;
    };
    // Every non-mode item leaves the mode, caption and address box as they were and keeps
    // untouched false; Start and Help set an empty hint.
    for (const Item item :
         {Item{NavigationItem::Start, 0, "", "banner_start"},
          Item{NavigationItem::Settings, 2, "可以对采集的一些信息进行设置", "banner_settings"},
          Item{NavigationItem::Help, 3, "", "banner_help"}}) {
        ui::HeadlessSurface surface;
        ListingMode mode = ListingMode::Shop;
        // These markers would be overwritten if the item wrote to those controls.
        surface.write_text(mw::kAddressCaption, "x");
        surface.write_text(mw::kAddressBox, "y");
        surface.write_text(mw::kHint, "old");
        AddressBox box{false};
        choose_sidebar_item(surface, mode, box, item.number);
        EXPECT_FALSE(box.untouched);
        EXPECT_EQ(mode, ListingMode::Shop);
        EXPECT_EQ(surface.read_number(mw::kPages, ui::NumberProperty::CurrentPage), item.page);
        EXPECT_EQ(utf8_text(surface, mw::kHint), item.hint);
        EXPECT_EQ(surface.read_text(mw::kAddressCaption), "x");
        EXPECT_EQ(surface.read_text(mw::kAddressBox), "y");
        EXPECT_EQ(surface.read_text(mw::kBanner, ui::TextProperty::Picture), item.picture);
    }
}

TEST(ChooseSidebarItem, ExitOpensTheExitConfirmation) {
    ui::HeadlessSurface surface;
    int opened = 0;
    surface.on_window_opened(ui::windows::kExitConfirm, [&opened](ui::HeadlessSurface&) { ++opened; });
    ListingMode mode = ListingMode::None;
    // Exit only opens the window, so the mode stays None and the pages control stays at 0.
    AddressBox box;
    choose_sidebar_item(surface, mode, box, NavigationItem::Exit);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(mode, ListingMode::None);
    EXPECT_EQ(surface.read_number(mw::kPages, ui::NumberProperty::CurrentPage), 0);
}

TEST(NavigationItem, TheBarsPositionsOneToSevenAndNothingElse) {
    // Positions 1 to 7 map in order, with Start at 1, Shop at 4 and Exit at 7; any other number,
    // negatives included, gives no item.
    EXPECT_EQ(navigation_item(1), NavigationItem::Start);
    EXPECT_EQ(navigation_item(4), NavigationItem::Shop);
    EXPECT_EQ(navigation_item(7), NavigationItem::Exit);
    for (const int number : {0, 8, -1, 1000}) {
        EXPECT_FALSE(navigation_item(number).has_value()) << number;
    }
}

// What "添加到列表" collects from the box: the placeholder's text stands for an untouched empty box only.
TEST(AddressBox, AnUntouchedEmptyBoxReadsAsItsPlaceholder) {
    ui::HeadlessSurface surface;
    ListingMode mode = ListingMode::None;
    AddressBox box;
    // Choosing Shop leaves an untouched empty box, so the placeholder is what would be collected.
    choose_sidebar_item(surface, mode, box, NavigationItem::Shop);
    EXPECT_EQ(address_to_collect(surface, mode, box), "请输入店铺地址"_gbk);

    address_box_touched(box);  // pressed or edited
    // Once the box is touched, an empty box reads as empty.
    EXPECT_EQ(address_to_collect(surface, mode, box), "");
    // Losing focus while the box is empty, under a mode, marks it untouched again and brings the
    // placeholder back.
    address_box_focus_lost(surface, mode, box);
    EXPECT_EQ(address_to_collect(surface, mode, box), "请输入店铺地址"_gbk);

    // A typed text is the address, also blanks; losing the focus keeps it.
    for (const char* typed : {"http://shop.test/", " "}) {
        // Any non-empty text, a single space included, is collected as typed, and losing focus
        // does not reset it.
        surface.write_text(mw::kAddressBox, typed);
        address_box_touched(box);
        address_box_focus_lost(surface, mode, box);
        EXPECT_EQ(address_to_collect(surface, mode, box), typed);
    }

    // Before any collection mode, an emptied box stays empty.
    ListingMode none = ListingMode::None;
    AddressBox start;
    surface.write_text(mw::kAddressBox, "");
    address_box_touched(start);
    // Under mode None, losing focus leaves the box touched, so no placeholder stands in for the
    // empty text.
    address_box_focus_lost(surface, none, start);
    EXPECT_FALSE(start.untouched);
    EXPECT_EQ(address_to_collect(surface, none, start), "");
}

}  // namespace
}  // namespace quorvane::window

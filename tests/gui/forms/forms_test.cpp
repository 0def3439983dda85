// Every form loads; every control that the logic names exists in its window with a widget class that can
// carry its operations; the forms start with the values of form_defaults.
#include "gui/forms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeView>

#include "common/encoding.h"
#include "gui/file_dialogs.h"
#include "gui/qt_surface.h"
#include "gui/qt_text.h"
#include "ui/control_names.h"
#include "ui/form_defaults.h"

namespace quorvane::gui {
namespace {

namespace m = ui::main_window;

// One row of the control table: the control's id, whose window and control names the failure
// messages print, and the meta-object its widget must be or derive from. Because the check uses
// inheritance, an entry naming QAbstractButton or QWidget accepts any widget class below it.
struct Expected {
    ui::ControlId control;
    const QMetaObject* kind;  // the control's widget is of this class or derived from it
};

// Built once as a function-local static on the first call, so every test reads the same vector.
// The entries run through the main window, then splash, completion, package check, page range,
// login and exit confirmation.
const std::vector<Expected>& expected_controls() {
    static const std::vector<Expected> table = {
        {m::kHeaderLabel, &QLabel::staticMetaObject},
        {m::kBanner, &QFrame::staticMetaObject},
        {m::kHint, &QLabel::staticMetaObject},
        {m::kPages, &QTabWidget::staticMetaObject},
        {m::kStatusBar, &QStatusBar::staticMetaObject},
        {m::kAddressBox, &QLineEdit::staticMetaObject},
        {m::kAddressCaption, &QLabel::staticMetaObject},
        {m::kAddButton, &QPushButton::staticMetaObject},
        {m::kSavePathCaption, &QLabel::staticMetaObject},
        {m::kSavePathBox, &QLineEdit::staticMetaObject},
        {m::kChangeSavePathButton, &QPushButton::staticMetaObject},
        {m::kItemList, &QTreeView::staticMetaObject},
        {m::kCountCaption, &QLabel::staticMetaObject},
        {m::kCountLabel, &QLabel::staticMetaObject},
        {m::kDeleteButton, &QPushButton::staticMetaObject},
        {m::kClearButton, &QPushButton::staticMetaObject},
        {m::kImportButton, &QPushButton::staticMetaObject},
        {m::kExportButton, &QPushButton::staticMetaObject},
        {m::kStartButton, &QPushButton::staticMetaObject},
        {m::kPauseButton, &QPushButton::staticMetaObject},
        {m::kStopButton, &QPushButton::staticMetaObject},
        {m::kCompletionButton, &QAbstractButton::staticMetaObject},
        {m::kSampleShopButton, &QAbstractButton::staticMetaObject},
        {m::kLogPage, &QTabWidget::staticMetaObject},
        {m::kLogBox, &QPlainTextEdit::staticMetaObject},
        {m::kLoginButton, &QAbstractButton::staticMetaObject},
        {m::kHiddenBrowser, &QWidget::staticMetaObject},
        {m::kSettingsTab, &QTabWidget::staticMetaObject},
        {m::kDescriptionPicturesBox, &QCheckBox::staticMetaObject},
        {m::kTaobaoSpaceOnlyBox, &QCheckBox::staticMetaObject},
        {m::kSkipCopiedBox, &QCheckBox::staticMetaObject},
        {m::kFastPicturesBox, &QCheckBox::staticMetaObject},
        {m::kPictureFailureCombo, &QComboBox::staticMetaObject},
        {m::kKeepLinksRadio, &QRadioButton::staticMetaObject},
        {m::kRemoveLinksRadio, &QRadioButton::staticMetaObject},
        {m::kReplaceLinksRadio, &QRadioButton::staticMetaObject},
        {m::kLinkReplacementBox, &QLineEdit::staticMetaObject},
        {m::kListingAssistantRadio, &QRadioButton::staticMetaObject},
        {m::kTaobaoAssistantRadio, &QRadioButton::staticMetaObject},
        {m::kSaveOptionsButton, &QPushButton::staticMetaObject},
        {m::kPriceRuleBox, &QCheckBox::staticMetaObject},
        {m::kPriceFactorBox, &QLineEdit::staticMetaObject},
        {m::kPriceAddendBox, &QLineEdit::staticMetaObject},
        {m::kPriceRoundingCombo, &QComboBox::staticMetaObject},
        {m::kPriceBandsTable, &QTableWidget::staticMetaObject},
        {m::kTitleRulesBox, &QCheckBox::staticMetaObject},
        {m::kTitlePrefixBox, &QLineEdit::staticMetaObject},
        {m::kTitleSuffixBox, &QLineEdit::staticMetaObject},
        {m::kTitleMaxBytesBox, &QLineEdit::staticMetaObject},
        {m::kStartPageBrowser, &QTextBrowser::staticMetaObject},
        {m::kHelpPageBrowser, &QTextBrowser::staticMetaObject},
        {m::kIntroductionBox, &QPlainTextEdit::staticMetaObject},
        {ui::splash::kStatus, &QLabel::staticMetaObject},
        {ui::splash::kProgress, &QProgressBar::staticMetaObject},
        {ui::completion::kHeading, &QLabel::staticMetaObject},
        {ui::completion::kSuccessLabel, &QLabel::staticMetaObject},
        {ui::completion::kFailureLabel, &QLabel::staticMetaObject},
        {ui::completion::kTotalLabel, &QLabel::staticMetaObject},
        {ui::completion::kCheckButton, &QPushButton::staticMetaObject},
        {ui::package_check::kSummary, &QLabel::staticMetaObject},
        {ui::package_check::kProblems, &QPlainTextEdit::staticMetaObject},
        {ui::page_range::kExplanation, &QLabel::staticMetaObject},
        {ui::page_range::kFromCaption, &QLabel::staticMetaObject},
        {ui::page_range::kFirstPageBox, &QLineEdit::staticMetaObject},
        {ui::page_range::kToCaption, &QLabel::staticMetaObject},
        {ui::page_range::kLastPageBox, &QLineEdit::staticMetaObject},
        {ui::page_range::kConfirmButton, &QPushButton::staticMetaObject},
        {ui::page_range::kMessage, &QLabel::staticMetaObject},
        {ui::page_range::kOrnament, &QAbstractButton::staticMetaObject},
        {ui::login::kNotice, &QLabel::staticMetaObject},
        {ui::login::kBrowser, &QWidget::staticMetaObject},
        {ui::exit_confirm::kConfirmButton, &QPushButton::staticMetaObject},
        {ui::exit_confirm::kCancelButton, &QPushButton::staticMetaObject},
    };
    return table;
}

// Each test gets a fresh QtSurface with every form window created in SetUp, and every window
// except the main one is closed again in TearDown.
class FormsTest : public ::testing::Test {
  protected:
    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body. The streamed
    // window name tells which form failed to load.
    void SetUp() override {
        for (std::string_view window : form_windows()) {
            ASSERT_NE(surface_.ensure_window(window), nullptr) << window;
        }
    }
    // The main window is skipped here; it stays with the surface, which the fixture destroys after
    // TearDown.
    void TearDown() override {
        for (std::string_view window : form_windows()) {
            if (window != ui::windows::kMain) {
                surface_.close_window(window);
            }
        }
    }
    // A member, so it is constructed before SetUp and destroyed after TearDown, and each test
    // starts from newly built forms.
    QtSurface surface_;
};

// Every window's objectName must equal its form name converted by from_name. Four windows are also
// checked by their fixed titles, and the splash by its size.
TEST_F(FormsTest, EveryWindowIsNamedAfterItsForm) {
    for (std::string_view window : form_windows()) {
        // The result is dereferenced without a check because SetUp has already asserted that every
        // form window exists.
        EXPECT_EQ(surface_.find_window(window)->objectName(), from_name(window));
    }
    EXPECT_EQ(surface_.find_window(ui::windows::kMain)->windowTitle(),
              QStringLiteral("QuorvaneTessaly V2.16"));
    EXPECT_EQ(surface_.find_window(ui::windows::kExitConfirm)->windowTitle(), QStringLiteral("退出程序？"));
    EXPECT_EQ(surface_.find_window(ui::windows::kCompletion)->windowTitle(), QStringLiteral("复制完成！"));
    EXPECT_EQ(surface_.find_window(ui::windows::kPageRange)->windowTitle(),
              QStringLiteral("待列出宝贝数量太多！"));
    EXPECT_EQ(surface_.find_window(ui::windows::kSplash)->size(), QSize(460, 334));
}

// For each table row the control must exist, its widget class must fit, and its object name must
// occur once in its window.
TEST_F(FormsTest, EveryNamedControlExistsWithAFittingClass) {
    for (const Expected& entry : expected_controls()) {
        QWidget* widget = surface_.find_control(entry.control);
        // ASSERT rather than EXPECT, so a missing control stops the test before the null widget is
        // dereferenced; the message reads window/control.
        ASSERT_NE(widget, nullptr) << entry.control.window << "/" << entry.control.control;
        // inherits walks the superclass chain, so a QPushButton satisfies an entry for
        // QAbstractButton, and any widget satisfies QWidget.
        EXPECT_TRUE(widget->metaObject()->inherits(entry.kind))
            << entry.control.control << " is a " << widget->metaObject()->className() << ", expected "
            << entry.kind->className();
        // Names are unique within their window.
        EXPECT_EQ(surface_.find_window(entry.control.window)
                      ->findChildren<QWidget*>(from_name(entry.control.control))
                      .size(),
                  1)
            << entry.control.control;
    }
    // The two file dialogs of the main window are not widgets of the form; they only need a spec
    // from file_dialog_spec.
    EXPECT_TRUE(file_dialog_spec(m::kSavePathDialog).has_value());
    EXPECT_TRUE(file_dialog_spec(m::kListFileDialog).has_value());
}

TEST_F(FormsTest, InitialValuesAreTheFormDefaults) {
    // read_text returns GBK bytes, as the round-trip test shows, so they are converted to UTF-8
    // before comparing with utf8_value.
    for (const ui::TextDefault& entry : ui::text_defaults()) {
        EXPECT_EQ(common::gbk_to_utf8(surface_.read_text(entry.control, entry.property)), entry.utf8_value)
            << entry.control.window << "/" << entry.control.control;
    }
    // Flag defaults are plain booleans and are compared directly.
    for (const ui::FlagDefault& entry : ui::flag_defaults()) {
        EXPECT_EQ(surface_.read_flag(entry.control, entry.property), entry.value)
            << entry.control.window << "/" << entry.control.control;
    }
    // qobject_cast yields nullptr for a widget that is not a QComboBox, which the ASSERT turns
    // into a stopped test.
    auto* combo = qobject_cast<QComboBox*>(surface_.find_control(m::kPictureFailureCombo));
    ASSERT_NE(combo, nullptr);
    const auto& items = ui::picture_failure_items();
    // The counts are asserted equal first, so the loop index stays inside items. toStdString gives
    // UTF-8, so the item texts are compared as UTF-8.
    ASSERT_EQ(combo->count(), static_cast<int>(items.size()));
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i).toStdString(), items[static_cast<std::size_t>(i)]);
    }
    // An index of -1 means the combo has no current item, which matches the empty text read back
    // further down.
    EXPECT_EQ(surface_.read_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex), -1);
    auto* rounding = qobject_cast<QComboBox*>(surface_.find_control(m::kPriceRoundingCombo));
    ASSERT_NE(rounding, nullptr);
    const auto& roundings = ui::price_rounding_items();
    ASSERT_EQ(rounding->count(), static_cast<int>(roundings.size()));
    for (int i = 0; i < rounding->count(); ++i) {
        EXPECT_EQ(rounding->itemText(i).toStdString(), roundings[static_cast<std::size_t>(i)]);
    }
    // The package-check problems box only shows text and must not be editable.
    EXPECT_TRUE(
        qobject_cast<QPlainTextEdit*>(surface_.find_control(ui::package_check::kProblems))->isReadOnly());
    EXPECT_EQ(surface_.read_text(m::kPictureFailureCombo), "");
    // Nothing is checked or disabled on the settings page before the settings are loaded.
    for (ui::ControlId radio : {m::kKeepLinksRadio, m::kRemoveLinksRadio, m::kReplaceLinksRadio,
                                m::kListingAssistantRadio, m::kTaobaoAssistantRadio}) {
        EXPECT_FALSE(surface_.read_flag(radio, ui::FlagProperty::Checked)) << radio.control;
    }
    // The item list's model must exist and have exactly four columns; each horizontal header title
    // is compared by column.
    auto* list = qobject_cast<QTreeView*>(surface_.find_control(m::kItemList));
    ASSERT_NE(list->model(), nullptr);
    ASSERT_EQ(list->model()->columnCount(), 4);
    const QStringList titles = {QStringLiteral("名称"), QStringLiteral("价格"), QStringLiteral("宝贝地址"),
                                QStringLiteral("ID")};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    // The main window's pages must be exactly four tabs with these titles, in this order.
    auto* pages = qobject_cast<QTabWidget*>(surface_.find_control(m::kPages));
    const QStringList page_titles = {QStringLiteral("开始"), QStringLiteral("采集"), QStringLiteral("配置"),
                                     QStringLiteral("帮助")};
    ASSERT_EQ(pages->count(), 4);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(pages->tabText(page), page_titles[page]);
    }
}

// The surface's properties reach the widgets and come back unchanged (GBK in, GBK out).
TEST_F(FormsTest, PropertiesRoundTripThroughTheWidgets) {
    // The text holds a CRLF line break; it must come back byte for byte, in GBK, including the
    // break.
    const std::string text = common::utf8_to_gbk("第一行\r\n第二行");
    surface_.write_text(ui::page_range::kExplanation, text);
    EXPECT_EQ(surface_.read_text(ui::page_range::kExplanation), text);
    // Checking Keep after Replace must uncheck Replace, because both belong to one exclusive
    // group.
    surface_.write_flag(m::kReplaceLinksRadio, ui::FlagProperty::Checked, true);
    surface_.write_flag(m::kKeepLinksRadio, ui::FlagProperty::Checked, true);
    EXPECT_FALSE(surface_.read_flag(m::kReplaceLinksRadio, ui::FlagProperty::Checked));  // one group
    // The surface can also uncheck the last checked radio, which leaves its group with none
    // checked, the state the settings page starts in.
    surface_.write_flag(m::kKeepLinksRadio, ui::FlagProperty::Checked, false);
    EXPECT_FALSE(surface_.read_flag(m::kKeepLinksRadio, ui::FlagProperty::Checked));  // none checked
    // Checking Remove, in the link group, must not touch the assistant group's choice.
    surface_.write_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked, true);
    surface_.write_flag(m::kRemoveLinksRadio, ui::FlagProperty::Checked, true);
    EXPECT_TRUE(surface_.read_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked));  // another group
    // Selecting index 1 makes read_text return that item's text, in GBK.
    surface_.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 1);
    EXPECT_EQ(common::gbk_to_utf8(surface_.read_text(m::kPictureFailureCombo)), "删除图片");
    // The bands table as text: a row a line, the cells separated by TAB; rows not written are emptied.
    const std::string bands = common::utf8_to_gbk("0\t50\t1.5\t0\r\n200\t\t1.2\t-1");
    surface_.write_text(m::kPriceBandsTable, bands);
    // Five more rows follow the two written ones. Each reads as three TABs, that is four empty
    // cells, and the rows are joined by CRLF with no trailing break. The written row
    // "200\t\t1.2\t-1" keeps its empty second cell.
    const std::string empty_rows = "\r\n\t\t\t\r\n\t\t\t\r\n\t\t\t\r\n\t\t\t\r\n\t\t\t\r\n\t\t\t";
    EXPECT_EQ(surface_.read_text(m::kPriceBandsTable), bands + empty_rows);
    // Progress, picture name, disabled flag and current page each come back as written; page 2 is
    // the third tab.
    surface_.write_number(ui::splash::kProgress, ui::NumberProperty::Progress, 65);
    EXPECT_EQ(surface_.read_number(ui::splash::kProgress, ui::NumberProperty::Progress), 65);
    surface_.write_text(m::kBanner, "banner_list", ui::TextProperty::Picture);
    EXPECT_EQ(surface_.read_text(m::kBanner, ui::TextProperty::Picture), "banner_list");
    surface_.write_flag(m::kStartButton, ui::FlagProperty::Disabled, true);
    EXPECT_TRUE(surface_.read_flag(m::kStartButton, ui::FlagProperty::Disabled));
    surface_.write_number(m::kPages, ui::NumberProperty::CurrentPage, 2);
    EXPECT_EQ(surface_.read_number(m::kPages, ui::NumberProperty::CurrentPage), 2);

    // The list view shows the surface's item list; its selection is reached by the rows' keys and follows
    // the rows as others leave.
    itemlist::ItemList& items = surface_.item_list();
    // The selection is held as row keys rather than row numbers, which is why it survives rows
    // being removed before it.
    itemlist::ListSelection& selection = surface_.list_selection();
    const std::vector<itemlist::RowKey> keys =
        items.append(std::vector<itemlist::ItemRow>{{common::utf8_to_gbk("宝贝"), "", "", ""}, {}});
    // Cast to QAbstractItemView so that the view's model and selection model can be inspected
    // directly.
    auto* view = qobject_cast<QAbstractItemView*>(surface_.find_control(m::kItemList));
    ASSERT_NE(view, nullptr);
    // Two rows were appended, the second default-constructed; the first shows its GBK name
    // decoded.
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("宝贝"));
    selection.select(keys[1]);
    EXPECT_EQ(itemlist::current_key(selection), keys[1]);
    // Removing the first key moves the second row to row 0. The key selection still holds it, and
    // the view's selection model has followed it to row 0.
    items.remove({keys[0]});
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(selection.selected_keys(), std::vector<itemlist::RowKey>{keys[1]});
    EXPECT_TRUE(view->selectionModel()->isRowSelected(0, {}));
    // Deselecting by key clears the selection; the list still holds the remaining row at row 0.
    selection.deselect(keys[1]);
    EXPECT_TRUE(selection.selected_keys().empty());
    // A row the user selects in the view is selected by its key.
    const itemlist::RowKey added = items.append(itemlist::ItemRow{"b", "", "", "2"});
    // The appended row sits at row 1. Selecting it in the view must map back to its key, added.
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(selection.selected_keys(), std::vector<itemlist::RowKey>{added});
}

}  // namespace
}  // namespace quorvane::gui

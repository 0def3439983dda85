// The page "货源监控" over its models: the changes a check found (unchanged offers only counted), sorted
// by number, exported as the report; the copy history with its search box.
#include "gui/source_watch_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSortFilterProxyModel>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "support/temp_dir.h"

namespace quorvane::gui {
namespace {

using namespace common::literals;

// Builds a check whose record carries the old price in two places and a quantity of "10". State
// and new price come from the arguments, and a Gone check gets an empty quantity. The title is a
// GBK literal followed by the id, which the report shows as 标题3 for id "3".
history::OfferCheck check(std::string id, history::CheckState state, std::string old_price,
                          std::string new_price) {
    history::OfferCheck made;
    made.record.offer = {id, "http://d/" + id, "d", "标题"_gbk + id, old_price, old_price, "10"};
    made.state = state;
    made.price = std::move(new_price);
    made.quantity = state == history::CheckState::Gone ? "" : "10";
    return made;
}

// Every test gets a new temporary folder; the page's source names the history database inside it
// and gives no transport, so start_check cannot start.
class SourceWatchPageTest : public ::testing::Test {
  protected:
    SourceWatchPage page{[this] { return SourceWatchSource{database, {}, nullptr}; }};
    testing::TempDir folder;
    std::filesystem::path database = folder.path() / "data" / "history.sqlite";
};

TEST_F(SourceWatchPageTest, ChangesSortByNumberAndGoIntoTheReport) {
    using history::CheckState;
    page.changes().add(check("1", CheckState::Price, "9.50", "10.20"));
    page.changes().add(check("2", CheckState::Unchanged, "3.00", "3.00"));
    page.changes().add(check("3", CheckState::Price, "100.00", "120.00"));
    page.changes().add(check("4", CheckState::Gone, "5.00", ""));
    // Four checks were added but only three rows appear, because the unchanged offer is only
    // counted; checks() still keeps all four.
    ASSERT_EQ(page.changes().rowCount(), 3) << "an unchanged offer has no row";
    EXPECT_EQ(page.changes().checks().size(), 4u);

    QSortFilterProxyModel& sorted = page.sorted_changes();
    // Sorting is numeric and descending: 120.00 first, then 10.20, then the gone offer, which has
    // no new price.
    sorted.sort(SourceWatchModel::kNewPrice, Qt::DescendingOrder);
    const auto offer_at = [&](int row) {
        return sorted.index(row, SourceWatchModel::kOffer).data().toString();
    };
    // As numbers 120.00 > 10.20 (as texts "10.20" would come first); the gone offer has no new price.
    EXPECT_EQ(offer_at(0), "3");
    EXPECT_EQ(offer_at(1), "1");
    EXPECT_EQ(offer_at(2), "4");
    EXPECT_EQ(sorted.index(2, SourceWatchModel::kState).data().toString(), "gone");

    const auto report = folder.path() / "report.csv";
    // The report is read back and converted from GBK. It must hold four newlines, and offer 3's
    // row carries id, title, state, old price and new price, each quoted.
    ASSERT_TRUE(page.export_report(report));
    const std::string csv = common::gbk_to_utf8(common::read_native_file(report).value_or(""));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
    EXPECT_NE(csv.find("\"3\",\"标题3\",\"price\",\"100.00\",\"120.00\""), std::string::npos) << csv;
    EXPECT_FALSE(page.start_check()) << "no transport: no check starts";
}

TEST_F(SourceWatchPageTest, TheSearchBoxNarrowsTheCopyHistory) {
    std::string error;
    auto history = history::CopyHistory::open(database, error);
    ASSERT_TRUE(history) << error;
    // Two offers are recorded in the database the page reads from, so the search has rows to
    // narrow.
    ASSERT_TRUE(history->record(
        "/p.csv", settings::PackageFormat::TaobaoAssistant5,
        {{"11", "", "", "红色 T恤"_gbk, "1", "1", "1"}, {"12", "", "", "蓝色 T恤"_gbk, "2", "2", "2"}},
        "2026-01-01 00:00:00"));
    auto* search = page.findChild<QLineEdit*>("historySearch");
    ASSERT_NE(search, nullptr);
    // refresh_history loads the recorded offers; with the box empty, both rows show.
    page.refresh_history();
    EXPECT_EQ(page.history().rowCount(), 2);
    // Searching for 蓝色 keeps only offer 12, and T恤, which occurs in both titles, shows both again.
    search->setText(QStringLiteral("蓝色"));
    ASSERT_EQ(page.history().rowCount(), 1);
    EXPECT_EQ(page.history().index(0, CopyHistoryModel::kOffer).data().toString(), "12");
    search->setText(QStringLiteral("T恤"));
    EXPECT_EQ(page.history().rowCount(), 2);
}

}  // namespace
}  // namespace quorvane::gui

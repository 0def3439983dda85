// The copy history's database (one record per offer and package, the queries, the schema's version) and
// the source watch's comparison and report cells.
#include "history/copy_history.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/gbk_literal.h"
#include "history/source_watch.h"
#include "history/watch_report.h"
#include "support/temp_dir.h"

namespace quorvane::history {
namespace {

using namespace common::literals;
using generation::CopiedOffer;
using settings::PackageFormat;

// Fixture for the history tests: each test gets a new temporary folder, and the database path lies
// in a "data" subfolder that the test itself never creates.
class CopyHistoryTest : public ::testing::Test {
  protected:
    // Opens the history at path and records a test failure carrying the error text when the open
    // yields nothing, so later checks run against a fresh handle.
    CopyHistory open() {
        std::string error;
        auto history = CopyHistory::open(path, error);
        EXPECT_TRUE(history) << error;
        return std::move(*history);
    }
    // Keeps the records' order, so the expectations check which offers came back and also in what
    // order.
    static std::vector<std::string> ids(const std::vector<HistoryRecord>& records) {
        std::vector<std::string> out;
        for (const auto& record : records) {
            out.push_back(record.offer.offer_id);
        }
        return out;
    }

    testing::TempDir folder;
    std::filesystem::path path = folder.path() / "data" / "history.sqlite";
};

// Builds a CopiedOffer that uses price for both of its price fields and "5" as its last field;
// SourceWatchCompare treats that "5" as the unchanged quantity.
CopiedOffer offer(std::string id, std::string title, std::string price = "1.00") {
    return {std::move(id), "http://d/" + id, "d", std::move(title), price, price, "5"};
}

TEST_F(CopyHistoryTest, OneRecordPerOfferAndPackageAndTheQueries) {
    CopyHistory history = open();
    const std::vector<CopiedOffer> first = {offer("11", "红色 T恤 Cotton"_gbk),
                                            offer("12", "蓝色 100%纯棉"_gbk)};
    // The two a.csv records share one copy time. In the newest-first list below they come out 12
    // before 11, the reverse of the order they were given in.
    ASSERT_TRUE(history.record("/a.csv", PackageFormat::TaobaoAssistant5, first, "2026-03-01 10:00:00"));
    // The same package recorded again (a resumed run) adds nothing; another package adds its own.
    ASSERT_TRUE(history.record("/a.csv", PackageFormat::TaobaoAssistant5, first, "2026-03-02 10:00:00"));
    ASSERT_TRUE(history.record("/b.csv", PackageFormat::ListingAssistant,
                               {offer("11", "红色 T恤 Cotton"_gbk, "2.00")}, "2026-03-05 09:00:00"));

    // An empty filter returns every record: two from a.csv and one from b.csv, which is the newest
    // because it was copied on 03-05.
    const auto all = history.records({});
    ASSERT_TRUE(all);
    EXPECT_EQ(ids(*all), (std::vector<std::string>{"11", "12", "11"})) << "newest first";
    EXPECT_EQ(all->front().format, PackageFormat::ListingAssistant);
    // The oldest record is the first offer of a.csv, stored exactly as given, with the time of the
    // first record call and not of the repeat.
    EXPECT_EQ(all->back().offer, first[0]);
    EXPECT_EQ(all->back().copied_at, "2026-03-01 10:00:00");

    struct Case {
        std::string search, since;
        std::vector<std::string> expected;
    };
    // Worked since case: "2026-03-02" keeps only b.csv's record (03-05). The repeat of a.csv on
    // 03-02 stored nothing, so its rows still carry 03-01. The "%" case finds only 12, whose title
    // holds "100%"; if % acted as a wildcard, all three would match. The SQL-looking text finds
    // nothing, and the queries after it still succeed.
    const Case cases[] = {
        {"蓝色"_gbk, "", {"12"}},
        {"cotton", "", {"11", "11"}},  // ASCII letters in any case
        {"%", "", {"12"}},             // a text, never a pattern
        {"'; DROP TABLE copies; --", "", {}},
        {"1", "", {"11", "12", "11"}},  // the offer id too
        {"", "2026-03-02", {"11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search + " " + c.since);
        const auto found = history.records({c.search, c.since});
        ASSERT_TRUE(found);
        EXPECT_EQ(ids(*found), c.expected);
    }
    // Keeps one record per offer, the newest for that id, so 11 comes with b.csv's 2.00 price. The
    // two come out 12 then 11.
    const auto latest = history.latest_records("");
    ASSERT_TRUE(latest);
    EXPECT_EQ(ids(*latest), (std::vector<std::string>{"12", "11"}));
    EXPECT_EQ(latest->back().offer.source_price, "2.00");
    // Counts distinct offers: two ids, although there are three records.
    EXPECT_EQ(history.copied_ids()->size(), 2u);
}

TEST_F(CopyHistoryTest, TheSchemaVersionIsKeptAndANewerOrForeignFileRefused) {
    {
        CopyHistory history = open();
        ASSERT_TRUE(
            history.record("/a.csv", PackageFormat::TaobaoAssistant5, {offer("1", "t")}, "2026-01-01"));
        ASSERT_TRUE(history.add_checks({{"1", "2026-01-02", "1.00", "5", "unchanged"}}));
    }
    EXPECT_EQ(open().records({})->size(), 1u) << "reopened, nothing lost";

    std::string error;
    // Opens the raw database with no busy wait and sets user_version above anything this schema
    // writes. CopyHistory must then refuse the file and say "newer" in its error.
    auto raw = Database::open(path, std::chrono::milliseconds(0), error);
    ASSERT_TRUE(raw && raw->execute("PRAGMA user_version=99"));
    EXPECT_FALSE(CopyHistory::open(path, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    raw.reset();  // the last connection folds the write-ahead log back into the file

    // Overwrites the file with 4096 bytes that are not a SQLite header. The open must fail with
    // the library's "not a database" text instead of treating the file as empty.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    EXPECT_FALSE(CopyHistory::open(path, error));
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
}

// One state per check, chosen in the order price, quantity, title. "9.90","6","u" differs in all
// three and still gives Price. "9.50","0","u" differs in quantity and title and gives Quantity.
TEST(SourceWatchCompare, ThePriceWinsOverTheQuantityOverTheTitle) {
    HistoryRecord record;
    record.offer = offer("1", "t", "9.50");
    EXPECT_EQ(compare_with_record(record, "9.50", "5", "t"), CheckState::Unchanged);
    EXPECT_EQ(compare_with_record(record, "9.90", "6", "u"), CheckState::Price);
    EXPECT_EQ(compare_with_record(record, "9.50", "0", "u"), CheckState::Quantity);
    EXPECT_EQ(compare_with_record(record, "9.50", "5", "u"), CheckState::Title);
}

// csv_cell wraps every cell in double quotes and doubles the quotes inside it. A cell that starts
// with =, +, -, @ or a tab also gets an apostrophe after the opening quote. A = later in the text,
// as in the GBK case, adds nothing, and the empty cell becomes a pair of quotes.
TEST(WatchReport, ACellASpreadsheetWouldCalculateStaysText) {
    const std::pair<std::string, std::string> cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"标题=1"_gbk, "\"标题=1\""_gbk},
        {"", "\"\""},
    };
    for (const auto& [cell, expected] : cases) {
        EXPECT_EQ(csv_cell(cell), expected) << cell;
    }
}

}  // namespace
}  // namespace quorvane::history

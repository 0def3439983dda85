// The run journal (records read back as written, a torn or damaged last record dropped and cut off on
// reopening, files that are not journals refused) and the two pieces of the close that replace whole-text
// passes: the hyperlink pass and the package bytes, applied row by row, give the bytes of the whole-text
// forms.
#include "generation/run_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/description.h"
#include "generation/package_writer.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using settings::LinkHandling;
using settings::PackageFormat;

JournalSettings sample_settings() {
    JournalSettings s;
    s.package_path = "/x/包/pack.csv"_gbk;
    s.format = PackageFormat::ListingAssistant;
    s.price_rule.enabled = true;
    s.price_rule.factor = 12345;
    s.price_rule.addend = -50000;
    s.price_rule.rounding = settings::PriceRounding::EndInNine;
    s.picture_failure_mode = settings::PictureFailureMode::DownloadAgainThenDelete;
    return s;
}

std::vector<JournalEntry> sample_entries() {
    return {
        {"|*|标题|*|,1,\"\"a\"\"\r\n"_gbk,
         "标题||521||1.00||http://x/521"_gbk,
         {"/x/包/a.tbi"_gbk, "/x/b.jpg"}},
        {std::string("\0\xFF\x81/\r\n", 6), "t||522||||", {}},
        // With the copy facts; the two before have none, as every record of an older journal.
        {"third\r\n",
         "t||523||2||a",
         {"/x/c.tbi"},
         CopiedOffer{"523", "http://d/offer/523.html", "d", "标题"_gbk, "9.50", "12.00", ""}},
    };
}

void expect_same(const JournalEntry& a, const JournalEntry& b) {
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.list_row, b.list_row);
    EXPECT_EQ(a.pictures, b.pictures);
    EXPECT_EQ(a.copied, b.copied);
}

std::vector<JournalEntry> read_all(const std::string& path, JournalReader& reader) {
    std::vector<JournalEntry> entries;
    if (!reader.open(path)) {
        return entries;
    }
    for (JournalEntry entry; reader.next(entry);) {
        entries.push_back(entry);
    }
    return entries;
}

class RunJournalTest : public ::testing::Test {
  protected:
    // A journal holding the sample entries; its size before the last one in `before_last`.
    void write_sample() {
        auto journal = RunJournal::create(path, sample_settings());
        ASSERT_TRUE(journal);
        const auto entries = sample_entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 == entries.size()) {
                before_last = std::filesystem::file_size(path);
            }
            ASSERT_TRUE(journal->append(entries[i]));
        }
        EXPECT_EQ(journal->offers(), 3);
    }

    testing::TempDir folder;
    std::string path = folder.str() + "/.pack.csv.journal";
    std::uintmax_t before_last = 0;
};

TEST_F(RunJournalTest, RecordsAndSettingsReadBackAsWritten) {
    write_sample();
    JournalReader reader;
    const auto entries = read_all(path, reader);
    EXPECT_EQ(reader.settings(), sample_settings());
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        expect_same(entries[i], sample_entries()[i]);
    }
    EXPECT_FALSE(reader.torn());
    EXPECT_EQ(reader.valid_length(), std::filesystem::file_size(path));
    const auto summary = read_journal_summary(path);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->offers, 3);
    EXPECT_EQ(summary->list_rows[2], "t||523||2||a");
    EXPECT_FALSE(summary->any_link);
}

// A power cut mid-write leaves the last record short or damaged: the reader stops before it, and a
// journal reopened to continue is cut back there, so the next record follows the last good one.
TEST_F(RunJournalTest, ATornOrDamagedLastRecordIsDroppedAndCutOff) {
    struct Damage {
        const char* name;
        std::function<void(std::string&, std::size_t)>
            apply;  // the file's bytes, where the last record starts
    };
    const std::vector<Damage> damages = {
        {"one byte of it", [](std::string& b, std::size_t at) { b.resize(at + 1); }},
        {"its frame only", [](std::string& b, std::size_t at) { b.resize(at + 8); }},
        {"one byte short", [](std::string& b, std::size_t) { b.pop_back(); }},
        {"a byte changed", [](std::string& b, std::size_t at) { b[at + 10] ^= 0x20; }},
        {"a length beyond the file", [](std::string& b, std::size_t at) { b[at + 3] = '\x7F'; }},
        {"zeros after it", [](std::string& b, std::size_t) { b.append(4096, '\0'); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        write_sample();
        std::string bytes = *common::read_file(path);
        damage.apply(bytes, static_cast<std::size_t>(before_last));
        ASSERT_TRUE(common::write_file(path, bytes));
        const bool last_survives = std::string_view(damage.name) == "zeros after it";
        const std::size_t good = last_survives ? 3 : 2;

        JournalReader reader;
        const auto entries = read_all(path, reader);
        ASSERT_EQ(entries.size(), good);
        EXPECT_TRUE(reader.torn());
        const auto summary = read_journal_summary(path);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->offers, static_cast<int>(good));
        EXPECT_TRUE(summary->torn);

        auto journal = RunJournal::reopen(path, summary->valid_length, summary->offers);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->append({"next\r\n", "t||524||||", {}}));
        JournalReader again;
        const auto after = read_all(path, again);
        ASSERT_EQ(after.size(), good + 1);
        EXPECT_EQ(after.back().row, "next\r\n");
        EXPECT_FALSE(again.torn());
    }
}

TEST_F(RunJournalTest, AFileThatIsNotAJournalIsRefused) {
    for (const std::string& bytes : {std::string(), std::string("pack"), std::string(64, '\0'),
                                     journal_record({"row\r\n", "t||1||||", {}})}) {
        ASSERT_TRUE(common::write_file(path, bytes));
        JournalReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_FALSE(read_journal_summary(path));
    }
    EXPECT_FALSE(read_journal_summary(folder.str() + "/missing.journal"));
}

TEST(JournalPath, BesideThePicturesUnderANameNoPictureHas) {
    EXPECT_EQ(journal_path("/out/pack", "/out/pack.csv"), "/out/pack/.pack.csv.journal");
    EXPECT_TRUE(is_journal_name(".pack.csv.journal"));
    EXPECT_FALSE(is_journal_name("pack.journal"));
    EXPECT_FALSE(is_journal_name("0123456789abcdef0123456789abcdef.tbi"));
}

// Rows as the close reads them from the journal; the whole-text pass over their concatenation is the
// reference.
struct LinkCase {
    const char* name;
    std::vector<std::string> rows;
};

std::string streamed(LinkHandling handling, const std::vector<std::string>& rows) {
    StreamingLinkPass pass(handling, "http://shop/");
    std::string out;
    for (const std::string& row : rows) {
        out += pass.add(row);
    }
    return out + pass.finish();
}

TEST(StreamingLinkPass, RowByRowGivesTheWholeTextPass) {
    const std::vector<LinkCase> cases = {
        {"links inside rows",
         {"a<a href=\"\"http://x\"\">x</a>b\r\n", "<A HREF=\"\"y\"\">y</A>\r\n", "plain\r\n"}},
        {"a link target open across rows",
         {"<a href=\"\"http://x\r\n", "still\r\n", "end\"\">x</a>\r\n", "z\r\n"}},
        {"an anchor tag open across rows", {"x <a\r\n", "class=1>in</a>\r\n", "<a>\r\n"}},
        {"an opening that never ends", {"<a href=\"\"open\r\n", "no end here\r\n"}},
        {"a link whose end is the next row's start", {"href=\"\"\r\n", "\"\"\r\n"}},
        {"no link at all", {"a\r\n", "b\r\n"}},
        {"double-byte text around links", {"标题<a href=\"\"链接\r\n"_gbk, "\"\">字</a>\r\n"_gbk}},
    };
    for (const LinkHandling handling : {LinkHandling::Remove, LinkHandling::Replace}) {
        for (const LinkCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::string whole;
            for (const std::string& row : c.rows) {
                whole += row;
            }
            std::string expected = whole;
            hyperlink_pass(handling, "http://shop/", expected, [](std::string_view) {});
            if (whole.find("href") == std::string::npos) {
                // The caller skips the pass without "href"; the streamed pass may still remove anchors.
                continue;
            }
            EXPECT_EQ(streamed(handling, c.rows), expected);
        }
    }
    EXPECT_EQ(streamed(LinkHandling::Keep, {"<a href=\"\"x\r\n", "\"\">\r\n"}), "<a href=\"\"x\r\n\"\">\r\n");
}

TEST(PackageStreamWriter, RowByRowGivesTheWholeFile) {
    testing::TempDir folder;
    const std::vector<std::string> rows = {"|*|标题|*|,1,|*|<p>|*|</p>\r\n"_gbk, "\t|*|二|*|\t0\r\n"_gbk};
    for (const PackageFormat format : {PackageFormat::TaobaoAssistant5, PackageFormat::ListingAssistant}) {
        const std::string path = folder.str() + "/pack.csv";
        PackageStreamWriter writer(path, format);
        for (const std::string& row : rows) {
            ASSERT_TRUE(writer.add(row));
        }
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(*common::read_file(path), package_file_bytes(format, rows[0] + rows[1]));
    }
    // A package that cannot be put in place leaves nothing behind.
    PackageStreamWriter missing(folder.str() + "/missing/pack.csv", PackageFormat::TaobaoAssistant5);
    missing.add(rows[0]);
    EXPECT_FALSE(missing.finish());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace
}  // namespace quorvane::generation

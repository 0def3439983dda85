// The run journal (records read back as written, a torn or damaged last record dropped and cut off on
// reopening, files that are not journals refused) and the two pieces of the close that replace whole-text
// passes: the hyperlink pass and the package bytes, applied row by row, give the bytes of the whole-text
// forms.
#include "generation/run_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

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
         {"/x/包/a.tbi"_gbk, "/x/b.jpg"},
         std::nullopt},
        {std::string("\0\xFF\x81/\r\n", 6), "t||522||||", {}, std::nullopt},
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

// A frame as the journal writes one: length and CRC-32 (little-endian), then the payload.
std::string framed(std::string_view payload) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : payload) {
        crc ^= static_cast<unsigned char>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1U) != 0 ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
        }
    }
    crc ^= 0xFFFFFFFFU;
    std::string out;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(payload.size()), crc}) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<char>((value >> shift) & 0xFFU));
        }
    }
    return out + std::string(payload);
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
        ASSERT_TRUE(journal->append({"next\r\n", "t||524||||", {}, std::nullopt}));
        JournalReader again;
        const auto after = read_all(path, again);
        ASSERT_EQ(after.size(), good + 1);
        EXPECT_EQ(after.back().row, "next\r\n");
        EXPECT_FALSE(again.torn());
    }
}

// A continued run keeps the title rules and the price bands of the run it continues; a run without them
// writes the header lines a journal always had, so journals of earlier versions read as rules off.
TEST_F(RunJournalTest, TitleRulesAndPriceBandsAreKeptOnlyWhenSet) {
    auto journal = RunJournal::create(path, sample_settings());
    ASSERT_TRUE(journal);
    const std::string plain = *common::read_file(path);
    EXPECT_EQ(plain.find("title"), std::string::npos);
    EXPECT_EQ(plain.find("bands"), std::string::npos);
    JournalReader old_reader;
    ASSERT_TRUE(old_reader.open(path));
    EXPECT_FALSE(old_reader.settings().title_rule.enabled);

    JournalSettings ruled = sample_settings();
    ruled.price_rule.bands = *settings::parse_price_bands("0-50:1.5:0;200-:1.2:-1");
    ruled.title_rule.enabled = true;
    ruled.title_rule.prefix = "【包邮】 "_gbk;
    ruled.title_rule.suffix = "=x=>"_gbk;
    ruled.title_rule.max_bytes = 0;
    ruled.title_rule.replacements = {{"现货"_gbk, ""}, {"a=b"_gbk, "=>c"_gbk}};
    ruled.title_rule.banned_words = {"最"_gbk, "NO.1"};
    journal = RunJournal::create(path, ruled);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->append(sample_entries()[0]));
    JournalReader reader;
    ASSERT_EQ(read_all(path, reader).size(), 1u);
    EXPECT_EQ(reader.settings(), ruled);
    EXPECT_EQ(reader.settings().title_rule.replacements[1].to, "=>c"_gbk);
}

TEST_F(RunJournalTest, AFileThatIsNotAJournalIsRefused) {
    for (const std::string& bytes : {std::string(), std::string("pack"), std::string(64, '\0'),
                                     journal_record({"row\r\n", "t||1||||", {}, std::nullopt})}) {
        ASSERT_TRUE(common::write_file(path, bytes));
        JournalReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_FALSE(read_journal_summary(path));
    }
    EXPECT_FALSE(read_journal_summary(folder.str() + "/missing.journal"));
}

// Damage in the middle (a flipped bit) costs only the damaged record: the reader passes over its bytes to
// the next record that checks and counts them; the record after it and the journal's end stay.
TEST_F(RunJournalTest, ADamagedRecordInTheMiddleCostsOnlyThatRecord) {
    write_sample();
    const std::string whole = *common::read_file(path);
    const std::size_t second = whole.size() - journal_record(sample_entries()[2]).size() -
                               journal_record(sample_entries()[1]).size();
    const std::size_t second_size = journal_record(sample_entries()[1]).size();
    for (const std::size_t at : {second, second + 3, second + 4, second + 8, second + second_size - 1}) {
        SCOPED_TRACE(at - second);
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        ASSERT_TRUE(common::write_file(path, bytes));
        JournalReader reader;
        const auto entries = read_all(path, reader);
        ASSERT_EQ(entries.size(), 2u);
        expect_same(entries[0], sample_entries()[0]);
        expect_same(entries[1], sample_entries()[2]);
        EXPECT_FALSE(reader.torn());
        EXPECT_EQ(reader.skipped_bytes(), second_size);
        EXPECT_EQ(reader.valid_length(), bytes.size());
        const auto summary = read_journal_summary(path);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->offers, 2);
        EXPECT_EQ(summary->skipped_bytes, second_size);
    }
}

// A record whose sync fails never counts: the last one is cut off, one with records after it (another
// worker's) is made void; either way no reader takes it for an offer, and later records stay readable.
TEST_F(RunJournalTest, ARecordWhoseSyncFailsIsTakenBack) {
    auto journal = RunJournal::create(path, sample_settings());
    ASSERT_TRUE(journal);
    const auto entries = sample_entries();
    ASSERT_TRUE(journal->append(entries[0]));
    journal->set_data_sync([](int) {
        errno = EIO;
        return -1;
    });
    const auto size_before = std::filesystem::file_size(path);
    EXPECT_FALSE(journal->append(entries[1]));
    EXPECT_EQ(std::filesystem::file_size(path), size_before);  // the last record: cut off
    journal->set_data_sync(::fdatasync);
    ASSERT_TRUE(journal->append(entries[1]));
    EXPECT_EQ(journal->offers(), 2);

    // A failed sync with a record after it (appended by another worker meanwhile): made void in place.
    int syncs = 0;
    journal->set_data_sync([&](int fd) {
        if (++syncs == 1) {
            EXPECT_TRUE(journal->append(entries[0]));  // the other worker's record, synced
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    });
    EXPECT_FALSE(journal->append(entries[2]));
    JournalReader reader;
    const auto read = read_all(path, reader);
    ASSERT_EQ(read.size(), 3u);
    expect_same(read[0], entries[0]);
    expect_same(read[1], entries[1]);
    expect_same(read[2], entries[0]);
    EXPECT_FALSE(reader.torn());
    EXPECT_EQ(reader.skipped_bytes(), 0u);
    EXPECT_EQ(journal->offers(), 3);
}

// The package-written record, void records made at a resume, and a version 1 journal (offer records
// only, from before both existed), read back.
TEST_F(RunJournalTest, PackageWrittenAndVoidRecordsAndTheFirstVersion) {
    write_sample();
    auto summary = read_journal_summary(path);
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->package_written);
    ASSERT_EQ(summary->offsets.size(), 3u);
    auto journal = RunJournal::reopen(path, summary->valid_length, summary->offers);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->void_records({summary->offsets[1]}));
    summary = read_journal_summary(path);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->offers, 2);
    EXPECT_EQ(summary->list_rows, (std::vector<std::string>{sample_entries()[0].list_row, "t||523||2||a"}));
    EXPECT_EQ(summary->skipped_bytes, 0u);
    ASSERT_TRUE(journal->mark_package_written());
    summary = read_journal_summary(path);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->package_written);
    EXPECT_EQ(summary->offers, 2);
    EXPECT_FALSE(summary->torn);

    // Version 1: offer records under the first version line.
    const std::string bytes = *common::read_file(path);
    std::string header = bytes.substr(8, static_cast<unsigned char>(bytes[0]));
    header.replace(header.find("=2\n"), 3, "=1\n");
    ASSERT_TRUE(
        common::write_file(path, framed(header) + journal_record({"r\r\n", "t||9||||", {}, std::nullopt})));
    JournalReader reader;
    const auto entries = read_all(path, reader);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].row, "r\r\n");
    EXPECT_EQ(reader.settings(), sample_settings());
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

// Grouped syncs: offers queued within one period become durable with one sync; a group whose sync fails
// fails every ticket of it and leaves the journal as it was before the group; a closed syncer takes
// nothing more.
TEST_F(RunJournalTest, AGroupIsDurableWithOneSyncOrTakenBackWhole) {
    auto journal = RunJournal::create(path, sample_settings());
    ASSERT_TRUE(journal);
    const auto entries = sample_entries();
    int syncs = 0;
    journal->set_data_sync([&](int fd) {
        ++syncs;
        return ::fdatasync(fd);
    });
    std::vector<std::shared_ptr<const JournalTicket>> tickets;
    for (const JournalEntry& entry : entries) {
        tickets.push_back(journal->submit(entry));
    }
    journal->sync_now();
    for (const auto& ticket : tickets) {
        EXPECT_EQ(ticket->state(), JournalTicket::State::Durable);
    }
    EXPECT_LE(syncs, 2);  // the first entry may be synced alone, before the others were queued
    EXPECT_EQ(journal->offers(), static_cast<int>(entries.size()));
    const auto size_before = std::filesystem::file_size(path);

    journal->set_data_sync([](int) {
        errno = EIO;
        return -1;
    });
    const auto failed_first = journal->submit(entries[0]);
    const auto failed_second = journal->submit(entries[1]);
    journal->sync_now();
    EXPECT_EQ(failed_first->state(), JournalTicket::State::Failed);
    EXPECT_EQ(failed_second->state(), JournalTicket::State::Failed);
    EXPECT_EQ(std::filesystem::file_size(path), size_before);
    EXPECT_EQ(journal->offers(), static_cast<int>(entries.size()));

    journal->set_data_sync(::fdatasync);
    const auto queued = journal->submit(entries[2]);
    journal->close_syncer();
    EXPECT_EQ(queued->state(), JournalTicket::State::Durable);  // what was queued is synced at the close
    EXPECT_EQ(journal->submit(entries[0])->state(), JournalTicket::State::Failed);
    JournalReader reader;
    const auto read = read_all(path, reader);
    ASSERT_EQ(read.size(), entries.size() + 1);
    expect_same(read.back(), entries[2]);
}

// A stop ends the syncer without waiting for the disk: while a group's sync hangs, the end returns, the
// offers of that group and of the queue are counted as the journal's, and what was handed to the journal
// (a stopped run's package lock) stays held until the syncer is done.
TEST_F(RunJournalTest, EndingTheSyncerDoesNotWaitForTheDisk) {
    auto journal = RunJournal::create(path, sample_settings());
    ASSERT_TRUE(journal);
    const auto entries = sample_entries();
    std::promise<void> sync_entered;
    std::promise<void> disk_ready;
    std::shared_future<void> ready = disk_ready.get_future().share();
    bool first = true;
    journal->set_data_sync([&](int fd) {
        if (std::exchange(first, false)) {
            sync_entered.set_value();
            ready.wait();
        }
        return ::fdatasync(fd);
    });
    const auto syncing = journal->submit(entries[0]);
    sync_entered.get_future().wait();
    const auto queued = journal->submit(entries[1]);

    auto ended = std::async(std::launch::async, [&] {
        journal->end_syncer_without_waiting();
        auto lock = std::make_shared<int>(1);
        std::weak_ptr<int> watched = lock;
        journal->hold_until_synced(std::move(lock));
        return watched;
    });
    const bool returned = ended.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the end of the syncer waited for the disk";
    EXPECT_EQ(journal->offers_once_synced(), 2);
    EXPECT_EQ(journal->submit(entries[2])->state(), JournalTicket::State::Failed);
    const std::weak_ptr<int> held = returned ? ended.get() : std::weak_ptr<int>();
    EXPECT_FALSE(held.expired());

    disk_ready.set_value();
    journal->close_syncer();
    EXPECT_EQ(syncing->state(), JournalTicket::State::Durable);
    EXPECT_EQ(queued->state(), JournalTicket::State::Durable);
    EXPECT_EQ(journal->offers(), 2);
    EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace quorvane::generation

// The run journal: a file in the package folder that keeps every offer of a run that succeeded (its
// package row as it will stand in the package, its list row and the picture files it wrote), so a run
// that dies (a kill, a crash, a power cut) or is stopped can be continued by the next start, and the close
// can write the package from disk instead of from memory.
//
// Layout. A sequence of records, each one frame: the payload's length (4 bytes, little-endian), the CRC-32
// of the payload (4 bytes, little-endian), the payload. The first record is the header, text lines
// "key=value\n" naming the journal's version, the package path and the run's settings (format, price rule,
// picture failure mode). Every further record is one offer: a kind byte 'O', then length-prefixed (4 bytes,
// little-endian) texts: the package row, the list row (one line of the list file), the count of pictures
// and each picture's path (GBK), and, in journals written since the copy history exists, a 'C' followed by
// the offer's copy facts as seven length-prefixed texts (CopiedOffer's fields in order); a record without
// them (an older journal) reads as an offer with no facts. Each record is written with one write() and made
// durable (fdatasync) before its offer counts as done. A record cut short or damaged (a power cut mid-write)
// fails its length or checksum: the reader stops there and the record and anything after it are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_descriptor.h"
#include "generation/copied_offer.h"
#include "settings/options.h"
#include "settings/price_rule.h"

namespace quorvane::generation {

// An offer whose package row is longer than this fails (a hostile answer must not make a run's memory
// unbounded).
inline constexpr std::size_t kMaximumRowBytes = std::size_t{32} << 20;

// The settings a journal's run was started with; a continued run uses these, whatever is set now.
struct JournalSettings {
    std::string package_path;  // GBK
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    settings::PriceRule price_rule;
    settings::PictureFailureMode picture_failure_mode = settings::PictureFailureMode::KeepAddress;

    friend bool operator==(const JournalSettings&, const JournalSettings&) = default;
};

// One offer that succeeded.
struct JournalEntry {
    std::string row;                    // the package row, "|*|" markers included, ending in CR LF
    std::string list_row;               // the offer's line of the list file, without its line end
    std::vector<std::string> pictures;  // the picture files it wrote (GBK paths)
    // What the copy history records of the offer; nothing in a record of an older journal.
    std::optional<CopiedOffer> copied;
};

// The journal of the package at `package_path` (GBK), in its package folder: "." + the package file's name
// + ".journal", a name no picture has and that a package check does not take for one.
std::string journal_path(std::string_view package_folder, std::string_view package_path);
// True for a file name that journal_path gives.
bool is_journal_name(std::string_view file_name);

// The record bytes of an entry (frame included), as the journal holds them.
std::string journal_record(const JournalEntry& entry);

// Reads a journal record by record, checking each frame; never holds more than one record.
class JournalReader {
  public:
    // Opens the journal and reads its header; false when the file cannot be opened or its header record is
    // missing or damaged (not a journal of this program).
    bool open(std::string_view gbk_path);
    const JournalSettings& settings() const { return settings_; }
    // The next offer; false at the end or at the first record that is cut short or damaged.
    bool next(JournalEntry& entry);
    // The bytes of the journal up to the end of the last good record read so far.
    std::uint64_t valid_length() const { return valid_length_; }
    // True when next() stopped at a record cut short or damaged rather than at the end of the file.
    bool torn() const { return torn_; }

  private:
    bool read_frame(std::string& payload);

    std::optional<common::FileDescriptor> file_;
    JournalSettings settings_;
    std::uint64_t valid_length_ = 0;
    bool torn_ = false;
    std::string buffer_;
    std::size_t buffer_start_ = 0;
    bool end_of_file_ = false;
};

// What the start of a run needs to know of an existing journal: its settings, how many offers it holds,
// their list rows and whether any row holds "href" (the close's hyperlink pass then logs).
struct JournalSummary {
    JournalSettings settings;
    int offers = 0;
    std::vector<std::string> list_rows;
    bool any_link = false;
    std::uint64_t valid_length = 0;
    bool torn = false;
};
// Reads the whole journal once; nothing when there is no journal of this program at that path.
std::optional<JournalSummary> read_journal_summary(std::string_view gbk_path);

// The writing side, shared by a run's workers.
class RunJournal {
  public:
    // A new journal (an existing file of that name is replaced) holding the header; durable on return.
    // Nothing when it cannot be created or written.
    static std::unique_ptr<RunJournal> create(std::string_view gbk_path, const JournalSettings& settings);
    // An existing journal opened to append to, cut back to `valid_length` (dropping a torn last record).
    static std::unique_ptr<RunJournal> reopen(std::string_view gbk_path, std::uint64_t valid_length,
                                              int offers);

    // Appends the offer with one write and makes it durable; false (and the journal as it was) when the
    // write or the sync fails. Safe from several threads.
    bool append(const JournalEntry& entry);
    // The offers in the journal.
    int offers() const;
    const std::string& path() const { return path_; }

  private:
    RunJournal(std::string path, int fd, std::uint64_t length, int offers);

    std::string path_;  // GBK
    common::FileDescriptor file_;
    mutable std::mutex mutex_;
    std::uint64_t length_;
    int offers_;
};

// Removes the journal and makes its removal durable; true when no journal is left.
bool remove_journal(std::string_view gbk_path);

}  // namespace quorvane::generation

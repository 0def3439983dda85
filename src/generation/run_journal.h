// The run journal: a file in the package folder that keeps every offer of a run that succeeded (its
// package row as it will stand in the package, its list row and the picture files it wrote), so a run
// that dies (a kill, a crash, a power cut) or is stopped can be continued by the next start, and the close
// can write the package from disk instead of from memory.
//
// Layout. A sequence of records, each one frame: the payload's length (4 bytes, little-endian), the CRC-32
// of the payload (4 bytes, little-endian), the payload. The first record is the header, text lines
// "key=value\n" naming the journal's version, the package path and the run's settings (format, price rule,
// picture failure mode; the price bands and the title rules only when set, so a journal of a run without
// them has the lines it always had). Every further record starts with a kind byte:
// - 'O', an offer: length-prefixed (4 bytes, little-endian) texts: the package row, the list row (one line
//   of the list file), the count of pictures and each picture's path (GBK). Written with one write() after
//   its pictures were flushed to the disk (flush_pictures), and made durable (fdatasync) before its offer
//   counts as done;
// - 'V', an offer record made void: one whose sync failed (when it is not the last record, which is cut
//   off instead), or one a continued run leaves out because its offer left the list. Read as nothing;
// - 'W' alone: the package of the run was written and is durable. A journal that holds it belongs to a
//   finished run whose close only has to take its offers off the list (version 2).
// A record that fails its length or checksum (damage in the middle) is passed over byte by byte to the
// next frame that checks, and the bytes passed are counted; what is left after the last good record
// without a frame that checks is a torn tail (a write cut short) and dropped. Version 1 journals (offer
// records only) are read as they are. An offer record written with a copy history ends in a 'C' followed by
// the offer's copy facts, seven length-prefixed texts (CopiedOffer's fields in order); one without them
// reads as an offer with no facts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/file_descriptor.h"
#include "generation/copied_offer.h"
#include "settings/options.h"
#include "settings/price_rule.h"
#include "settings/title_rule.h"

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
    // The fast picture mode; a journal without the field (written with it off, or before it existed) reads
    // as off.
    bool fast_pictures = false;
    // Written only when on, with its word lists; a journal without it (also one of an earlier version)
    // reads as rules off.
    settings::TitleRule title_rule = {};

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
    // Opens the journal and reads its header; false when the path is not a regular file (a folder, a
    // symbolic link), cannot be opened, or its header record is missing or damaged (not a journal of this
    // program).
    bool open(std::string_view gbk_path);
    const JournalSettings& settings() const { return settings_; }
    // The next offer, passing over void records, the package-written record and damage; false at the end.
    bool next(JournalEntry& entry);
    // The file offset of the frame of the offer next() gave last.
    std::uint64_t entry_offset() const { return frame_offset_; }
    // The bytes of the journal up to the end of the last good record read so far.
    std::uint64_t valid_length() const { return valid_length_; }
    // True when next() ended at a tail that holds no good record (cut short or damaged) rather than at
    // the end of the file.
    bool torn() const { return torn_; }
    // Damaged bytes passed over before a good record so far.
    std::uint64_t skipped_bytes() const { return skipped_bytes_; }
    // Whether a package-written record was read so far.
    bool package_written() const { return package_written_; }

  private:
    bool fill(std::size_t bytes);
    std::optional<std::string_view> frame_here();
    bool read_frame(std::string& payload, bool scan);

    std::optional<common::FileDescriptor> file_;
    JournalSettings settings_;
    std::uint64_t valid_length_ = 0;
    std::uint64_t frame_offset_ = 0;
    std::uint64_t skipped_bytes_ = 0;
    bool torn_ = false;
    bool package_written_ = false;
    std::string buffer_;
    std::size_t buffer_start_ = 0;
    bool end_of_file_ = false;
};

// What the start of a run needs to know of an existing journal: its settings, how many offers it holds,
// their list rows and record offsets, whether any row holds "href" (the close's hyperlink pass then logs),
// whether its package was written, and the damage passed over.
struct JournalSummary {
    JournalSettings settings;
    int offers = 0;
    std::vector<std::string> list_rows;
    std::vector<std::uint64_t> offsets;
    bool any_link = false;
    std::uint64_t valid_length = 0;
    bool torn = false;
    std::uint64_t skipped_bytes = 0;
    bool package_written = false;
};
// Reads the whole journal once; nothing when there is no journal of this program at that path.
std::optional<JournalSummary> read_journal_summary(std::string_view gbk_path);

// An offer queued for the journal's next grouped sync (RunJournal::submit): what became of its record.
class JournalTicket {
  public:
    enum class State { Queued, Durable, Failed };
    State state() const { return state_.load(std::memory_order_acquire); }

  private:
    friend class RunJournal;
    std::atomic<State> state_{State::Queued};
};

// The writing side, shared by a run's workers.
class RunJournal {
  public:
    // Ends the syncer (what is queued is written and synced first).
    ~RunJournal();

    // A new journal (an existing file of that name is replaced) holding the header; durable on return.
    // Nothing when it cannot be created or written.
    static std::unique_ptr<RunJournal> create(std::string_view gbk_path, const JournalSettings& settings);
    // An existing journal opened to append to, cut back to `valid_length` (dropping a torn last record).
    static std::unique_ptr<RunJournal> reopen(std::string_view gbk_path, std::uint64_t valid_length,
                                              int offers);

    // Makes the pictures the entry names durable before its record is written, so that after a power cut a
    // record never names a picture that is not there: one flush of the file system that holds the package
    // folder (the journal's own) takes them all; nothing to do for an entry without pictures. False when
    // the flush fails.
    bool flush_pictures(const JournalEntry& entry) const;
    // Appends the offer with one write and makes it durable; false when either fails. A record whose sync
    // failed is taken back (cut off, or made void when records follow it), so no reader takes it for an
    // offer. Safe from several threads.
    bool append(const JournalEntry& entry);
    // Grouped syncs: queues the offer for the journal's syncer, which writes what was queued since its last
    // sync and makes it durable in one go (the pictures' file system flushed first, one write per record,
    // one fdatasync), at most every 200 ms and at once on sync_now. A group whose sync fails is taken back
    // (cut off, or made void) and each of its tickets fails. Nothing (a failed ticket) once the syncer was
    // closed. Safe from several threads.
    std::shared_ptr<const JournalTicket> submit(JournalEntry entry);
    // Syncs what is queued now and returns once it is durable or failed (a run's close, a worker's end).
    void sync_now();
    // sync_now, then ends the syncer: later submits fail.
    void close_syncer();
    // Ends the syncer without waiting for the disk (a stop): what is queued is still written and synced
    // on the syncer's thread, later submits fail.
    void end_syncer_without_waiting();
    // The offers in the journal once what is queued or being synced now is durable (a group that fails
    // its sync leaves fewer).
    int offers_once_synced() const;
    // Keeps `held` until the syncer has written (or failed) what is queued; drops it at once when nothing
    // is. A stopped run's package lock waits here, so no other run opens the journal while it is written.
    void hold_until_synced(std::shared_ptr<const void> held);
    // The fdatasync calls that made records durable so far (groups and single appends).
    int record_syncs() const;
    // Makes the offer records at these offsets (JournalReader::entry_offset) void and durable.
    bool void_records(const std::vector<std::uint64_t>& offsets);
    // Appends the package-written record and makes it durable: the run's package is on the disk.
    bool mark_package_written();
    // The offers in the journal.
    int offers() const;
    const std::string& path() const { return path_; }
    // The call that makes appended records durable (fdatasync by default); replaceable so that the
    // handling of a failed sync can be exercised.
    void set_data_sync(std::function<int(int fd)> sync);

  private:
    RunJournal(std::string path, int fd, std::uint64_t length, int offers);
    int data_sync() const;
    void take_back(std::uint64_t start, std::uint64_t size);
    bool void_record_locked(std::uint64_t offset);

    std::string path_;  // GBK
    common::FileDescriptor file_;
    mutable std::mutex mutex_;
    std::uint64_t length_;
    int offers_;
    std::function<int(int fd)> data_sync_;

    struct Queued {
        JournalEntry entry;
        std::shared_ptr<JournalTicket> ticket;
    };
    void run_syncer();
    void write_group(std::vector<Queued>& group);

    mutable std::mutex
        queue_mutex_;  // after mutex_ when both are held; the syncer holds neither while it writes
    std::condition_variable queue_changed_;
    std::vector<Queued> queue_;
    bool syncing_ = false;
    int syncing_offers_ = 0;  // the records of the group being written and synced
    bool syncer_done_ = false;
    std::shared_ptr<const void> held_until_synced_;
    bool flush_requested_ = false;
    bool closing_ = false;
    bool joining_ = false;  // close_syncer is joining the syncer
    bool closed_ = false;
    std::thread syncer_;
    std::atomic<int> record_syncs_{0};
};

// Removes the journal and makes its removal durable; true when no journal is left.
bool remove_journal(std::string_view gbk_path);

}  // namespace quorvane::generation

/*
 * Keeps a run's journal: a framed header holding the run's settings, then framed offer records,
 * void markers for offers taken back, and a package-written marker. JournalReader reads the frames
 * through a growing buffer, steps over damaged bytes until a frame checks again, and reports the
 * valid length and any torn tail. RunJournal appends either directly (append) or through a
 * background syncer thread that batches queued entries into one write and one data sync. Failed
 * records are cut off or voided in place. queue_mutex_ guards the queue and the syncer's flags;
 * mutex_ guards the file position, length_ and offers_.
 */
#include "generation/run_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "common/files.h"
#include "common/gbk_text.h"

namespace quorvane::generation {

namespace {

// Version 2 added the void record and the package-written record; a version 1 journal holds neither and is
// read as it is.
constexpr std::string_view kVersionLine = "quorvane-run-journal=2\n";
// Same length as kVersionLine, so parse_header can skip either version line by
// kVersionLine.size().
constexpr std::string_view kFirstVersionLine = "quorvane-run-journal=1\n";
// The first payload byte of each record names its kind: offer, voided offer, or package written.
constexpr char kOfferKind = 'O';
constexpr char kVoidKind = 'V';
constexpr char kPackageWrittenKind = 'W';
// A frame head is the payload's length, then its CRC-32, each 4 bytes little-endian.
constexpr std::size_t kFrameBytes = 8;
// A frame longer than this is damage, not a record (a row is at most kMaximumRowBytes; the list row and
// picture paths are small).
constexpr std::uint32_t kMaximumPayload =
    static_cast<std::uint32_t>(kMaximumRowBytes + (std::size_t{16} << 20));
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Table-driven reflected CRC-32 with inversion on entry and exit. Its result can be fed back as
// `crc` to continue over more bytes: crc32_update(crc32(a), b) equals the CRC of a followed by b.
// record_pieces relies on this to checksum a record in three pieces.
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
    // The table is built once, on first use, as a function-local static.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = crc ^ 0xFFFFFFFFU;
    for (const char byte : bytes) {
        c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

std::uint32_t crc32(std::string_view bytes) {
    return crc32_update(0, bytes);
}

// Least significant byte first; get_u32 reads the same order.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

// The caller makes sure the four bytes from `at` lie inside `in`.
std::uint32_t get_u32(std::string_view in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// A text is stored as its 32-bit length followed by its bytes.
void put_text(std::string& out, std::string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Reads a length-prefixed text at `at`; false when the payload is too short.
bool get_text(std::string_view payload, std::size_t& at, std::string& text) {
    // The checks compare against the bytes left after `at` rather than computing at + length, so a
    // huge declared length cannot wrap around. `at` never passes payload.size() in these callers.
    if (payload.size() - at < 4) {
        return false;
    }
    const std::uint32_t length = get_u32(payload, at);
    at += 4;
    if (payload.size() - at < length) {
        return false;
    }
    text.assign(payload.substr(at, length));
    at += length;
    return true;
}

// The payload is preceded by its length and CRC. The reader refuses lengths of zero or above
// kMaximumPayload.
std::string frame(std::string_view payload) {
    std::string out;
    out.reserve(kFrameBytes + payload.size());
    put_u32(out, static_cast<std::uint32_t>(payload.size()));
    put_u32(out, crc32(payload));
    out.append(payload);
    return out;
}

// The optional header lines of the price bands and the title rules. Every value is one line of the options
// or word files, so it holds no line end.
void append_listing_rule_lines(const JournalSettings& s, std::string& text) {
    // Bands are written whenever they exist, whatever the price rule's enabled flag says.
    if (!s.price_rule.bands.empty()) {
        text += "price-bands=" + settings::price_bands_text(s.price_rule.bands) + "\n";
    }
    const settings::TitleRule& title = s.title_rule;
    // Title lines appear only for an enabled rule. The reader turns `enabled` on when it meets the
    // title= line.
    if (!title.enabled) {
        return;
    }
    text += "title=" + std::to_string(title.max_bytes) + "\n";
    text += "title-prefix=" + title.prefix + "\n";
    text += "title-suffix=" + title.suffix + "\n";
    for (const common::TextReplacement& replacement : title.replacements) {
        // Read back by splitting the value at its first "=>".
        text += "title-replace=" + replacement.from + "=>" + replacement.to + "\n";
    }
    for (const std::string& word : title.banned_words) {
        text += "title-banned=" + word + "\n";
    }
}

// One optional header line (append_listing_rule_lines); false for a key it does not know or a value that
// does not read.
bool parse_listing_rule_line(std::string_view key, std::string_view value, JournalSettings& s) {
    settings::TitleRule& title = s.title_rule;
    if (key == "price-bands") {
        auto bands = settings::parse_price_bands(value);
        // An empty or unreadable band list rejects the whole header.
        if (!bands || bands->empty()) {
            return false;
        }
        s.price_rule.bands = std::move(*bands);
    } else if (key == "title") {
        title.enabled = true;
        // The value must be a whole, non-negative decimal number: "title=60" turns the rule on
        // with a limit of 60.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), title.max_bytes);
        return error == std::errc() && end == value.data() + value.size() && title.max_bytes >= 0;
    } else if (key == "title-prefix") {
        title.prefix = std::string(value);
    } else if (key == "title-suffix") {
        title.suffix = std::string(value);
    } else if (key == "title-replace") {
        const std::size_t arrow = common::find_text(value, "=>");
        if (arrow == common::npos) {
            return false;
        }
        title.replacements.push_back(
            {std::string(value.substr(0, arrow)), std::string(value.substr(arrow + 2))});
    } else if (key == "title-banned") {
        title.banned_words.emplace_back(value);
    } else {
        return false;
    }
    return true;
}

std::string header_payload(const JournalSettings& s) {
    // The version line, then key=value lines. package, format, price and picture-failure are
    // always written and are the four parse_header requires; the rest are optional.
    std::string text(kVersionLine);
    text += "package=" + s.package_path + "\n";
    text += "format=" + std::to_string(static_cast<int>(s.format)) + "\n";
    // price=ENABLED FACTOR ADDEND ROUNDING, space-separated, read back with from_chars.
    text += "price=" + std::to_string(s.price_rule.enabled ? 1 : 0) + " " +
            std::to_string(s.price_rule.factor) + " " + std::to_string(s.price_rule.addend) + " " +
            std::to_string(static_cast<int>(s.price_rule.rounding)) + "\n";
    text += "picture-failure=" + std::to_string(static_cast<int>(s.picture_failure_mode)) + "\n";
    if (s.fast_pictures) {
        text += "pictures=fast\n";  // only when on: a journal of the normal mode stays as it was
    }
    append_listing_rule_lines(s, text);
    return text;
}

// Succeeds only when the whole text is one number, so "12x" and an empty text both fail.
template <typename T>
bool parse_number(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool parse_header(std::string_view payload, JournalSettings& s) {
    // Either version is accepted. Both lines have the same length, so the first field starts at
    // kVersionLine.size() in both cases.
    if (!payload.starts_with(kVersionLine) && !payload.starts_with(kFirstVersionLine)) {
        return false;
    }
    int fields = 0;
    std::size_t at = kVersionLine.size();
    // Every line must end in '\n' and hold '='. An unknown key, or a known one whose value does
    // not read, falls through to parse_listing_rule_line and then rejects the header.
    while (at < payload.size()) {
        const std::size_t end = payload.find('\n', at);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view line = payload.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        int number = 0;
        if (key == "package") {
            s.package_path = std::string(value);
        } else if (key == "format" && parse_number(value, number)) {
            // Any number other than the listing assistant's value reads as Taobao Assistant 5.x.
            s.format = number == static_cast<int>(settings::PackageFormat::ListingAssistant)
                           ? settings::PackageFormat::ListingAssistant
                           : settings::PackageFormat::TaobaoAssistant5;
        } else if (key == "picture-failure" && parse_number(value, number) && number >= 0 && number <= 3) {
            s.picture_failure_mode = static_cast<settings::PictureFailureMode>(number);
        } else if (key == "pictures") {
            s.fast_pictures = value == "fast";
            continue;  // optional: not one of the fields every header has
        } else if (key == "price") {
            std::array<std::string_view, 4> parts;
            std::size_t from = 0;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // The first three parts end at a space and the last runs to the end of the value.
                // For example, "1 1.5 0 2" gives four parts, and a value with fewer than three
                // spaces fails.
                const std::size_t space = i + 1 < parts.size() ? value.find(' ', from) : value.size();
                if (space == std::string_view::npos) {
                    return false;
                }
                parts[i] = value.substr(from, space - from);
                from = space + 1;
            }
            int enabled = 0;
            int rounding = 0;
            if (!parse_number(parts[0], enabled) || !parse_number(parts[1], s.price_rule.factor) ||
                !parse_number(parts[2], s.price_rule.addend) || !parse_number(parts[3], rounding) ||
                rounding < 1 || rounding > 3) {
                return false;
            }
            s.price_rule.enabled = enabled != 0;
            s.price_rule.rounding = static_cast<settings::PriceRounding>(rounding);
        } else if (parse_listing_rule_line(key, value, s)) {
            continue;  // optional: not counted among the four lines every journal has
        } else {
            return false;
        }
        ++fields;
    }
    // Counts only the four required lines; optional lines skip the increment through their
    // continue.
    return fields == 4;
}

void sync_folder_of(const std::filesystem::path& path) {
    // A bare file name lies in the current folder.
    common::sync_folder(path.has_parent_path() ? path.parent_path() : ".");
}

}  // namespace

// Only the package's file name is kept: package "a/b/run.csv" gives the name ".run.csv.journal",
// placed in package_folder.
std::string journal_path(std::string_view package_folder, std::string_view package_path) {
    const std::size_t slash = package_path.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? package_path : package_path.substr(slash + 1);
    return common::join_path(package_folder, "." + std::string(name) + ".journal");
}

bool is_journal_name(std::string_view file_name) {
    // Needs a leading '.', at least one character, then ".journal", so ".x.journal" (10
    // characters) is the shortest name that matches.
    return file_name.size() > 9 && file_name.front() == '.' && file_name.ends_with(".journal");
}

namespace {

// The mark of the copy facts after an offer's pictures, and their fields in the order they are written.
constexpr char kCopiedMark = 'C';
template <typename Offer>
auto copied_fields(Offer& offer) {
    return std::array{&offer.offer_id,     &offer.address,       &offer.shop,    &offer.title,
                      &offer.source_price, &offer.written_price, &offer.quantity};
}

// An offer record in three pieces, so the row (the bulk) is written from where it lies: the frame and
// the row's length, the row, the rest.
struct RecordPieces {
    std::string head;
    std::string_view row;
    std::string tail;
};

// Payload layout, each text length-prefixed: 'O', row, list_row, picture count, each picture, then
// optionally 'C' and the seven copied fields. The checksum is chained over prefix, row and tail,
// so the row is never copied into a buffer. journal_record joins the same pieces into the same
// bytes.
RecordPieces record_pieces(const JournalEntry& entry) {
    RecordPieces pieces;
    pieces.row = entry.row;
    pieces.tail.reserve(8 + entry.list_row.size());
    put_text(pieces.tail, entry.list_row);
    put_u32(pieces.tail, static_cast<std::uint32_t>(entry.pictures.size()));
    for (const std::string& picture : entry.pictures) {
        put_text(pieces.tail, picture);
    }
    if (entry.copied) {
        pieces.tail.push_back(kCopiedMark);
        for (const std::string* field : copied_fields(*entry.copied)) {
            put_text(pieces.tail, *field);
        }
    }
    // The kind and the row's length prefix are built here, so the row itself can stay a view into
    // the entry.
    std::string prefix = "O";
    put_u32(prefix, static_cast<std::uint32_t>(entry.row.size()));
    const std::uint32_t checksum = crc32_update(crc32_update(crc32(prefix), pieces.row), pieces.tail);
    put_u32(pieces.head, static_cast<std::uint32_t>(prefix.size() + pieces.row.size() + pieces.tail.size()));
    put_u32(pieces.head, checksum);
    pieces.head += prefix;
    return pieces;
}

// Writes the pieces with one writev, finishing a short write piece by piece.
bool write_pieces(int fd, const RecordPieces& pieces) {
    // The const_cast is needed only because iovec holds non-const pointers; writev only reads
    // through them.
    iovec parts[3] = {{const_cast<char*>(pieces.head.data()), pieces.head.size()},
                      {const_cast<char*>(pieces.row.data()), pieces.row.size()},
                      {const_cast<char*>(pieces.tail.data()), pieces.tail.size()}};
    ssize_t put = 0;
    do {
        put = ::writev(fd, parts, 3);
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
        return false;
    }
    // `done` counts the bytes writev put. Each piece skips what was written of it, and write_all
    // sends the rest. With a 13-byte head, put = 10 sends the head's last 3 bytes, then the row
    // and tail whole.
    auto done = static_cast<std::size_t>(put);
    for (const iovec& part : parts) {
        const std::size_t skip = std::min(done, part.iov_len);
        done -= skip;
        if (!common::write_all(
                fd, std::string_view(static_cast<const char*>(part.iov_base) + skip, part.iov_len - skip))) {
            return false;
        }
    }
    return true;
}

// The offer of an offer record's payload; false when it is not one.
bool parse_offer(std::string_view payload, JournalEntry& entry) {
    // Reading starts after the kind byte.
    std::size_t at = 1;
    bool good = !payload.empty() && payload[0] == kOfferKind && get_text(payload, at, entry.row) &&
                get_text(payload, at, entry.list_row) && payload.size() - at >= 4;
    if (good) {
        const std::uint32_t count = get_u32(payload, at);
        at += 4;
        entry.pictures.clear();
        // A count larger than the payload can hold fails at the first get_text that runs short.
        for (std::uint32_t i = 0; good && i < count; ++i) {
            std::string picture;
            good = get_text(payload, at, picture);
            entry.pictures.push_back(std::move(picture));
        }
        entry.copied.reset();
        // Copy facts are optional: a payload that ends right after the pictures has none.
        if (good && at < payload.size() && payload[at] == kCopiedMark) {
            ++at;
            CopiedOffer copied;
            for (std::string* field : copied_fields(copied)) {
                good = good && get_text(payload, at, *field);
            }
            entry.copied = std::move(copied);
        }
        // Bytes left over after the last field make the payload no offer.
        good = good && at == payload.size();
    }
    return good;
}

}  // namespace

std::string journal_record(const JournalEntry& entry) {
    const RecordPieces pieces = record_pieces(entry);
    return pieces.head + std::string(pieces.row) + pieces.tail;
}

// Opens the journal read-only, refusing a symbolic link at the path and anything that is not a
// regular file. The header frame must check at the very start of the file, with no scanning past
// damage. On success, its settings are parsed into settings_.
bool JournalReader::open(std::string_view gbk_path) {
    file_.emplace(::open(common::native_path(gbk_path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (file_->get() < 0 || ::fstat(file_->get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    std::string payload;
    if (!read_frame(payload, false) || !parse_header(payload, settings_)) {
        return false;
    }
    // Cleared only after a good header, so next() can read records.
    torn_ = false;
    return true;
}

// Reads until `bytes` are buffered after buffer_start_ or the file ends. Before each read,
// consumed bytes are moved off the front. A read of 0, or an error after EINTR retries, counts as
// end of file.
bool JournalReader::fill(std::size_t bytes) {
    while (buffer_.size() - buffer_start_ < bytes && !end_of_file_) {
        if (buffer_start_ > 0) {
            buffer_.erase(0, buffer_start_);
            buffer_start_ = 0;
        }
        const std::size_t old = buffer_.size();
        // Reads at least a block, and enough for the whole request in one go: a 3 MiB frame with
        // 100 bytes buffered reads about 3 MiB at once.
        const std::size_t want = std::max(kReadBlock, bytes - old);
        buffer_.resize(old + want);
        ssize_t got = 0;
        do {
            got = ::read(file_->get(), buffer_.data() + old, want);
        } while (got < 0 && errno == EINTR);
        buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got <= 0) {
            end_of_file_ = true;
        }
    }
    return buffer_.size() - buffer_start_ >= bytes;
}

// Whether a frame that checks starts at buffer_start_; its payload's bytes when it does.
std::optional<std::string_view> JournalReader::frame_here() {
    if (!fill(kFrameBytes)) {
        return std::nullopt;
    }
    const std::uint32_t length = get_u32(buffer_, buffer_start_);
    const std::uint32_t checksum = get_u32(buffer_, buffer_start_ + 4);
    // Every record holds at least its kind (the header its version line): an empty frame, which zeros
    // would check as, is none.
    if (length == 0 || length > kMaximumPayload || !fill(kFrameBytes + length)) {
        return std::nullopt;
    }
    const std::string_view bytes = std::string_view(buffer_).substr(buffer_start_ + kFrameBytes, length);
    if (crc32(bytes) != checksum) {
        return std::nullopt;
    }
    return bytes;
}

// Reads the next frame that checks. With scan false, for the header, the first failure ends
// reading.
bool JournalReader::read_frame(std::string& payload, bool scan) {
    // Damage is passed over byte by byte until a frame checks again: the frames carry their length and
    // checksum, so a record after a damaged one is found and kept. What is left after the last good frame
    // without one that checks is a torn tail (a write cut short) and dropped.
    std::uint64_t passed = 0;
    for (;;) {
        if (const std::optional<std::string_view> bytes = frame_here()) {
            payload.assign(*bytes);
            // The frame starts at the end of the good data so far plus the damage just passed.
            // With a valid end of 100, 5 damaged bytes and a 20-byte payload, the frame is at 105
            // and the valid length becomes 133.
            frame_offset_ = valid_length_ + passed;
            buffer_start_ += kFrameBytes + bytes->size();
            valid_length_ = frame_offset_ + kFrameBytes + payload.size();
            skipped_bytes_ += passed;
            // A record far larger than a read block leaves a large buffer behind; let it go.
            if (buffer_start_ == buffer_.size() && buffer_.capacity() > 4 * kReadBlock) {
                std::string().swap(buffer_);
                buffer_start_ = 0;
            }
            return true;
        }
        // torn_ is set when anything is left after the last good frame, skipped or still buffered.
        // A scan that stops short of a frame head has already filled the buffer to the end of the
        // file.
        if (!scan || buffer_.size() - buffer_start_ < kFrameBytes) {
            torn_ = passed > 0 || buffer_.size() != buffer_start_;
            return false;
        }
        // Moves on by one byte. A length field pointing past the file makes frame_here fail, so
        // scanning continues inside what looked like a frame.
        ++buffer_start_;
        ++passed;
    }
}

// Returns the next offer, or false once no frame checks any more. After a torn tail, every later
// call returns false.
bool JournalReader::next(JournalEntry& entry) {
    if (!file_ || file_->get() < 0 || torn_) {
        return false;
    }
    std::string payload;
    while (read_frame(payload, true)) {
        // Package-written and void records are consumed here and never handed out as entries.
        if (payload.size() == 1 && payload[0] == kPackageWrittenKind) {
            package_written_ = true;
            continue;
        }
        if (!payload.empty() && payload[0] == kVoidKind) {
            continue;
        }
        if (parse_offer(payload, entry)) {
            return true;
        }
        // A frame whose checksum holds but whose content does not parse: damage all the same.
        skipped_bytes_ += kFrameBytes + payload.size();
    }
    return false;
}

// Reads every offer once, keeping each offer's list row and offset but not its row. It notes
// whether any row contains "href", and copies the reader's final counts and flags.
std::optional<JournalSummary> read_journal_summary(std::string_view gbk_path) {
    JournalReader reader;
    if (!reader.open(gbk_path)) {
        return std::nullopt;
    }
    JournalSummary summary;
    summary.settings = reader.settings();
    JournalEntry entry;
    while (reader.next(entry)) {
        ++summary.offers;
        summary.list_rows.push_back(std::move(entry.list_row));
        summary.offsets.push_back(reader.entry_offset());
        summary.any_link = summary.any_link || common::contains_text(entry.row, "href");
    }
    summary.valid_length = reader.valid_length();
    summary.torn = reader.torn();
    summary.skipped_bytes = reader.skipped_bytes();
    summary.package_written = reader.package_written();
    return summary;
}

// data_sync_ defaults to fdatasync; set_data_sync can replace it.
RunJournal::RunJournal(std::string path, int fd, std::uint64_t length, int offers)
    : path_(std::move(path)), file_(fd), length_(length), offers_(offers), data_sync_(::fdatasync) {}

std::unique_ptr<RunJournal> RunJournal::create(std::string_view gbk_path, const JournalSettings& settings) {
    const std::filesystem::path native = common::native_path(gbk_path);
    // O_TRUNC replaces any journal already at the path, and 0600 makes a new file readable and
    // writable by its owner only.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    const std::string header = frame(header_payload(settings));
    std::unique_ptr<RunJournal> journal(new RunJournal(std::string(gbk_path), fd, header.size(), 0));
    // The header must reach the disk before the journal is handed out. A failed write or sync
    // removes the new file.
    if (!common::write_all(fd, header) || ::fdatasync(fd) != 0) {
        journal.reset();
        ::unlink(native.c_str());
        return nullptr;
    }
    // The folder is synced so the new file's name survives a crash.
    sync_folder_of(native);
    return journal;
}

// Cuts the file back to valid_length, dropping anything after it, and continues writing at that
// point with `offers` already counted. The cut is synced before the journal is returned.
std::unique_ptr<RunJournal> RunJournal::reopen(std::string_view gbk_path, std::uint64_t valid_length,
                                               int offers) {
    const std::filesystem::path native = common::native_path(gbk_path);
    const int fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::unique_ptr<RunJournal> journal(new RunJournal(std::string(gbk_path), fd, valid_length, offers));
    if (::ftruncate(fd, static_cast<off_t>(valid_length)) != 0 ||
        ::lseek(fd, static_cast<off_t>(valid_length), SEEK_SET) < 0 || ::fdatasync(fd) != 0) {
        return nullptr;
    }
    return journal;
}

void RunJournal::set_data_sync(std::function<int(int fd)> sync) {
    std::lock_guard lock(mutex_);
    data_sync_ = std::move(sync);
}

// The function is copied under the lock and called outside it, so a slow sync does not hold mutex_
// against writers.
int RunJournal::data_sync() const {
    std::function<int(int)> sync;
    {
        std::lock_guard lock(mutex_);
        sync = data_sync_;
    }
    return sync(file_.get());
}

// Writes one record at once: the write happens under mutex_, the sync outside it, and the offer is
// counted only after a successful sync.
bool RunJournal::append(const JournalEntry& entry) {
    const RecordPieces record = record_pieces(entry);
    const std::uint64_t size = record.head.size() + record.row.size() + record.tail.size();
    std::uint64_t start = 0;
    {
        std::lock_guard lock(mutex_);
        if (!write_pieces(file_.get(), record)) {
            // A record cut short by a full disk is taken back, so the records after it stay readable.
            if (::ftruncate(file_.get(), static_cast<off_t>(length_)) == 0) {
                ::lseek(file_.get(), static_cast<off_t>(length_), SEEK_SET);
            }
            return false;
        }
        // start and size let take_back find this record if the sync fails.
        start = length_;
        length_ += size;
    }
    // Outside the lock: workers that append at the same time share the disk's flush.
    record_syncs_.fetch_add(1);
    if (data_sync() != 0) {
        // A failed sync takes the record back: it is cut off if it is still last, otherwise voided
        // in place.
        take_back(start, size);
        return false;
    }
    std::lock_guard lock(mutex_);
    // offers_ counts only records whose sync succeeded.
    ++offers_;
    return true;
}

RunJournal::~RunJournal() {
    close_syncer();
}

// Queues an entry for the syncer thread, starting the thread on the first call. The returned
// ticket later turns Durable or Failed. Once closing has begun, or when the thread cannot start,
// the ticket is Failed at once.
std::shared_ptr<const JournalTicket> RunJournal::submit(JournalEntry entry) {
    auto ticket = std::make_shared<JournalTicket>();
    std::lock_guard lock(queue_mutex_);
    if (closing_ || closed_) {
        ticket->state_ = JournalTicket::State::Failed;
        return ticket;
    }
    if (!syncer_.joinable()) {
        try {
            syncer_ = std::thread([this] { run_syncer(); });
        } catch (...) {
            ticket->state_ = JournalTicket::State::Failed;
            return ticket;
        }
    }
    queue_.push_back({std::move(entry), ticket});
    queue_changed_.notify_all();
    return ticket;
}

// Asks the syncer to write the queue now instead of at its group period. It waits until the queue
// is empty and no group is being written, or until the journal is closed.
void RunJournal::sync_now() {
    std::unique_lock lock(queue_mutex_);
    if (queue_.empty() && !syncing_) {
        return;
    }
    flush_requested_ = true;
    queue_changed_.notify_all();
    queue_changed_.wait(lock, [&] { return (queue_.empty() && !syncing_) || closed_; });
}

// Sets closing_, so the syncer writes what is queued and then exits. It joins the syncer unless
// called on the syncer's own thread, then sets closed_ to wake waiters in sync_now. joining_ makes
// a second or concurrent call return at once.
void RunJournal::close_syncer() {
    {
        std::lock_guard lock(queue_mutex_);
        if (closed_ || joining_) {
            return;
        }
        closing_ = true;  // also after end_syncer_without_waiting: the syncer is joined here
        joining_ = true;
        queue_changed_.notify_all();
    }
    if (syncer_.joinable() && syncer_.get_id() != std::this_thread::get_id()) {
        syncer_.join();
    }
    std::lock_guard lock(queue_mutex_);
    closed_ = true;
    queue_changed_.notify_all();
}

// Only sets closing_: the syncer drains the queue and exits by itself, and the destructor's
// close_syncer still joins it.
void RunJournal::end_syncer_without_waiting() {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
    queue_changed_.notify_all();
}

// The durable offers plus those queued and those in the group being written: the count once
// everything pending has synced successfully.
int RunJournal::offers_once_synced() const {
    int pending = 0;
    {
        std::lock_guard lock(queue_mutex_);
        pending = static_cast<int>(queue_.size()) + syncing_offers_;
    }
    return offers() + pending;
}

// Keeps `held` until the syncer exits, but only while records are pending. Otherwise the journal
// does not keep it, and the caller's pointer goes when the call returns.
void RunJournal::hold_until_synced(std::shared_ptr<const void> held) {
    std::lock_guard lock(queue_mutex_);
    if (syncer_.joinable() && !syncer_done_ && (!queue_.empty() || syncing_)) {
        held_until_synced_ = std::move(held);
    }
}

int RunJournal::record_syncs() const {
    return record_syncs_.load();
}

// Waits for an entry, then waits until 200 ms after the previous group's sync or until a flush or
// close is asked for, so entries arriving meanwhile join one group. The whole queue is written as
// one group with the lock released. syncing_ and syncing_offers_ let sync_now and
// offers_once_synced see that group. The loop ends only when closing with an empty queue.
void RunJournal::run_syncer() {
    constexpr auto kGroupPeriod = std::chrono::milliseconds(200);
    // Set one period in the past, so the first entry is written without waiting.
    auto last_sync = std::chrono::steady_clock::now() - kGroupPeriod;
    std::unique_lock lock(queue_mutex_);
    for (;;) {
        queue_changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty()) {
            break;  // closing with nothing left
        }
        queue_changed_.wait_until(lock, last_sync + kGroupPeriod,
                                  [&] { return flush_requested_ || closing_; });
        std::vector<Queued> group = std::move(queue_);
        queue_.clear();
        flush_requested_ = false;
        syncing_ = true;
        syncing_offers_ = static_cast<int>(group.size());
        lock.unlock();
        write_group(group);
        last_sync = std::chrono::steady_clock::now();
        lock.lock();
        syncing_ = false;
        syncing_offers_ = 0;
        queue_changed_.notify_all();
    }
    // Set under the lock, so hold_until_synced stops keeping objects that nothing would release.
    syncer_done_ = true;
    std::shared_ptr<const void> held = std::move(held_until_synced_);
    lock.unlock();
    held.reset();  // outside the lock: what it releases may take its time
}

// Flushes the file system with syncfs when any record names pictures, then writes the records
// under mutex_ and syncs the journal's data once for the whole group. A ticket turns Durable only
// when its record was written and the group's sync succeeded.
void RunJournal::write_group(std::vector<Queued>& group) {
    const int fd = file_.get();
    bool pictures = false;
    for (const Queued& queued : group) {
        pictures = pictures || !queued.entry.pictures.empty();
    }
    // The pictures the records name reach the disk before the records do (see append).
    std::vector<std::uint64_t> starts;
    std::uint64_t group_start = 0;
    // If the syncfs fails, no record is written and every ticket of the group fails.
    if (!pictures || ::syncfs(fd) == 0) {
        std::lock_guard lock(mutex_);
        group_start = length_;
        for (const Queued& queued : group) {
            const RecordPieces record = record_pieces(queued.entry);
            if (!write_pieces(fd, record)) {
                if (::ftruncate(fd, static_cast<off_t>(length_)) == 0) {
                    ::lseek(fd, static_cast<off_t>(length_), SEEK_SET);
                }
                break;  // a full disk: the records after it would fail too
            }
            starts.push_back(length_);
            length_ += record.head.size() + record.row.size() + record.tail.size();
        }
    }
    // When no record was written, durable stays false and no sync is made.
    bool durable = false;
    if (!starts.empty()) {
        durable = data_sync() == 0;
        record_syncs_.fetch_add(1);
        std::lock_guard lock(mutex_);
        if (durable) {
            offers_ += static_cast<int>(starts.size());
        } else if (::ftruncate(fd, static_cast<off_t>(group_start)) == 0) {
            ::lseek(fd, static_cast<off_t>(group_start), SEEK_SET);
            // The cut records are gone, so length_ moves back to the group's start.
            length_ = group_start;
            ::fdatasync(fd);
        } else {
            // When the file cannot be cut, each written record is voided in place so readers skip
            // it.
            for (const std::uint64_t start : starts) {
                void_record_locked(start);
            }
            ::fdatasync(fd);
        }
    }
    // Records after the first failed write have no start and fail. The release store publishes
    // each state to whichever thread reads the ticket.
    for (std::size_t i = 0; i < group.size(); ++i) {
        group[i].ticket->state_.store(
            durable && i < starts.size() ? JournalTicket::State::Durable : JournalTicket::State::Failed,
            std::memory_order_release);
    }
}

// Syncs the journal's file system only when the entry names pictures.
bool RunJournal::flush_pictures(const JournalEntry& entry) const {
    return entry.pictures.empty() || ::syncfs(file_.get()) == 0;
}

// Cuts the record off when it still ends the file, else marks it void; either way a data sync
// follows.
void RunJournal::take_back(std::uint64_t start, std::uint64_t size) {
    std::lock_guard lock(mutex_);
    if (length_ == start + size && ::ftruncate(file_.get(), static_cast<off_t>(start)) == 0) {
        ::lseek(file_.get(), static_cast<off_t>(start), SEEK_SET);
        length_ = start;
    } else {
        void_record_locked(start);
    }
    ::fdatasync(file_.get());
}

// Makes the offer at `offset` a void record without moving any bytes: it rewrites the payload's
// kind byte and the frame's checksum to match, so the frame still checks and readers skip it. The
// caller holds mutex_. Returns false when the frame cannot be read back or its length is out of
// range.
bool RunJournal::void_record_locked(std::uint64_t offset) {
    const int fd = file_.get();
    std::string head(kFrameBytes, '\0');
    if (::pread(fd, head.data(), head.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(head.size())) {
        return false;
    }
    const std::uint32_t length = get_u32(head, 0);
    if (length == 0 || length > kMaximumPayload) {
        return false;
    }
    std::string payload(length, '\0');
    if (::pread(fd, payload.data(), length, static_cast<off_t>(offset + kFrameBytes)) !=
        static_cast<ssize_t>(length)) {
        return false;
    }
    payload[0] = kVoidKind;
    std::string checksum;
    put_u32(checksum, crc32(payload));
    // If only one of the two writes lands, the frame's checksum fails either way, so the old offer
    // is never read back as an offer.
    return ::pwrite(fd, &payload[0], 1, static_cast<off_t>(offset + kFrameBytes)) == 1 &&
           ::pwrite(fd, checksum.data(), 4, static_cast<off_t>(offset + 4)) == 4;
}

// Voids each offset, then syncs. It returns true only when every offset was voided and the sync
// succeeded.
bool RunJournal::void_records(const std::vector<std::uint64_t>& offsets) {
    std::lock_guard lock(mutex_);
    bool voided = true;
    for (const std::uint64_t offset : offsets) {
        // The call comes first in the &&, so every offset is tried even after a failure.
        voided = void_record_locked(offset) && voided;
    }
    return ::fdatasync(file_.get()) == 0 && voided;
}

// Appends a one-byte 'W' record; the reader sets package_written when it meets one. It does not
// change the offer count.
bool RunJournal::mark_package_written() {
    const std::string record = frame(std::string(1, kPackageWrittenKind));
    {
        std::lock_guard lock(mutex_);
        if (!common::write_all(file_.get(), record)) {
            return false;
        }
        length_ += record.size();
    }
    return data_sync() == 0;
}

int RunJournal::offers() const {
    std::lock_guard lock(mutex_);
    return offers_;
}

// A journal that is already gone counts as removed. The folder sync makes the removal last across
// a crash.
bool remove_journal(std::string_view gbk_path) {
    const std::filesystem::path native = common::native_path(gbk_path);
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    sync_folder_of(native);
    return true;
}

}  // namespace quorvane::generation

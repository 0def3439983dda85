/*
 * Checks a product data package file and the picture files it refers to, collecting every problem
 * found into a PackageCheck, and renders the result as GBK text or UTF-8 JSON. check_package reads
 * the file, restores lone LF line ends for the TaobaoAssistant5 format and parses it. A Checker
 * then runs once over the parsed content. Checker checks each row's fields, inspects each picture
 * once through a cache keyed by normalised path, and remembers every path it looked at. After all
 * rows it walks the package folder and counts files that no row referenced. report_text,
 * report_json and check_exit_code only read the finished PackageCheck.
 */
#include "package/package_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "common/encoding.h"
#include "common/file_descriptor.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "common/json_text.h"
#include "generation/package_writer.h"
#include "generation/run_journal.h"
#include "package/package_reader.h"
#include "package/picture_signature.h"

namespace quorvane::package {

using namespace common::literals;
namespace fs = std::filesystem;
using settings::PackageFormat;

namespace {

std::string decimal(std::size_t value) {
    return std::to_string(value);
}

// The format's display name, used in header-line messages.
std::string format_name(PackageFormat format) {
    return format == PackageFormat::ListingAssistant ? "阿里巴巴商机助理数据包"_gbk : "淘宝助理5.X数据包"_gbk;
}

// What a look at one picture file found: nothing wrong, or a problem and its text.
struct PictureFinding {
    // A default-constructed finding means fine. problem() sets fine to false and size to 0, so
    // size is read only for fine findings.
    bool fine = true;
    ProblemKind kind = ProblemKind::PictureMissing;
    std::string text;
    std::uintmax_t size = 0;  // of a file that could be opened
};

PictureFinding problem(ProblemKind kind, std::string text) {
    return {false, kind, std::move(text), 0};
}

// Upper-case hex pairs separated by spaces: bytes 0x47 0x49 give "47 49", and no bytes give "".
std::string hex_bytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return out;
}

// Opens the file and reads its first bytes only. `extension` is the name's extension without the dot;
// `any_kind`: the name promises no kind (a main picture), any picture will do.
PictureFinding inspect_picture(const fs::path& path, std::string_view extension, bool any_kind) {
    // O_NONBLOCK stops the open from waiting on something like a FIFO with no writer; fstat then
    // rejects anything that is not a regular file.
    common::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        // Only "no such file" and "a path part is not a folder" count as missing; any other error,
        // such as a denied permission, counts as unreadable.
        return errno == ENOENT || errno == ENOTDIR
                   ? problem(ProblemKind::PictureMissing, "图片不存在"_gbk)
                   : problem(ProblemKind::PictureUnreadable, "图片无法读取"_gbk);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return problem(ProblemKind::PictureUnreadable, "图片无法读取（不是普通文件）"_gbk);
    }
    // A zero-length file is reported before any read is tried.
    if (status.st_size == 0) {
        return problem(ProblemKind::PictureEmpty, "图片是空文件"_gbk);
    }
    char buffer[kSignatureBytes];
    std::size_t got = 0;
    // read may return fewer bytes than asked, so the loop keeps reading; an interrupted read is
    // retried. End of file stops early, so a short file gives a shorter head for picture_kind_of.
    while (got < sizeof buffer) {
        const ssize_t n = ::read(file.get(), buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return problem(ProblemKind::PictureUnreadable, "图片无法读取"_gbk);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    const std::string_view head(buffer, got);
    const auto kind = picture_kind_of(head);
    // The message shows at most the first 8 bytes of the head, in hex.
    if (!kind) {
        return problem(ProblemKind::NotAPicture,
                       "不是图片（文件开头为 "_gbk + hex_bytes(head.substr(0, 8)) + "）"_gbk);
    }
    PictureFinding fine;
    // The size comes from fstat. For main pictures check_picture compares it with
    // kMaximumMainPictureBytes.
    fine.size = static_cast<std::uintmax_t>(status.st_size);
    if (any_kind) {
        return fine;
    }
    // Otherwise the kind named by the extension must equal the kind found in the content; anything
    // else is reported as a mismatch that names both.
    const auto promised = picture_kind_named(extension);
    if (promised == kind) {
        return fine;
    }
    return problem(ProblemKind::PictureKindMismatch, "图片内容是 "_gbk +
                                                         std::string(picture_kind_name(*kind)) +
                                                         "，文件名却是 ."_gbk + std::string(extension));
}

// The package folder beside the file: its folder followed by the file name up to the first ".", as the
// writer derives it (a name without "." or starting with one leaves the folder itself).
fs::path package_folder_of(const fs::path& file) {
    // If fs::absolute fails, the path is used as given. For example "/data/shop.csv" gives
    // "/data/shop", "/data/a.b.csv" gives "/data/a", and "/data/.csv" gives "/data".
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    const fs::path folder = (error ? file : absolute).parent_path();
    const std::string name = file.filename().string();
    const std::size_t dot = name.find('.');
    const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
    return (base.empty() ? folder : folder / base).lexically_normal();
}

// Only '/' separates folders here. "x/a.tar.JPG" gives "JPG", and "x.d/file" gives "".
std::string extension_of(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1));
}

// The "file://" addresses of a description, as path texts (GBK): each runs to the next double quote or
// angle bracket (an offer folder's name may hold an apostrophe).
std::vector<std::string> local_addresses(std::string_view description) {
    static constexpr std::string_view kScheme = "file://";
    std::vector<std::string> paths;
    std::size_t from = 0;
    for (std::size_t at;
         (at = common::find_text_from_char_start(description, kScheme, from)) != common::npos;) {
        const std::size_t start = at + kScheme.size();
        const std::size_t to = std::min(description.find_first_of("\"<>", start), description.size());
        if (to > start) {
            paths.emplace_back(description.substr(start, to - start));
        }
        from = to;
    }
    return paths;
}

// What is wrong with a price text, or nothing: empty, not a number, zero or negative.
std::optional<std::string> price_fault(std::string_view price) {
    // Blanks are trimmed first, then one leading '-' is allowed. The integer part must be digits,
    // and if there is a '.', the part after it must be digits too. So "12.50" passes, while ".5",
    // "5." and "1.2.3" are not numbers. "-0" is reported as zero, because the zero test runs
    // before the sign test.
    const std::string text = common::trim_blanks(price);
    if (text.empty()) {
        return "价格为空"_gbk;
    }
    const bool negative = text.front() == '-';
    const std::string_view number = std::string_view(text).substr(negative ? 1 : 0);
    const std::size_t point = number.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(number.substr(0, point)) ||
        (point != std::string_view::npos && !digits(number.substr(point + 1)))) {
        return "价格不是数字："_gbk + text;
    }
    if (number.find_first_not_of("0.") == std::string_view::npos) {
        return "价格为 0"_gbk;
    }
    if (negative) {
        return "价格为负数："_gbk + text;
    }
    return std::nullopt;
}

// The prices of a row's price field: the field itself (Taobao Assistant 5.x), or the price of each
// "lower,,price;" entry of the listing assistant's ranges (an empty field is one empty price).
std::vector<std::string> prices_of(PackageFormat format, const std::string& field) {
    // For ListingAssistant, "1,,9.9;10,,8.5;" yields "9.9" and "8.5". The price is taken after the
    // entry's last ",,"; an entry without ",," is taken whole, and empty entries are skipped.
    if (format != PackageFormat::ListingAssistant || field.empty()) {
        return {field};
    }
    std::vector<std::string> prices;
    for (const std::string& entry : common::split_text(field, ";")) {
        if (entry.empty()) {
            continue;
        }
        const std::size_t separator = entry.rfind(",,");
        prices.push_back(separator == std::string::npos ? entry : entry.substr(separator + 2));
    }
    return prices;
}

// True when the normalised path lies below the folder.
bool is_inside(const fs::path& path, const fs::path& folder) {
    // The test is purely lexical and resolves no links. A path on another root gives an empty
    // relative path, and one that climbs out of the folder starts with "..". Both count as
    // outside.
    const fs::path relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Holds the state one package check shares across rows: duplicate-offer keys, the picture findings
// cache, and the set of referenced paths that the leftover count needs.
class Checker {
  public:
    // check and options are held by reference, so both must outlive run; the banned-word list is
    // copied.
    Checker(PackageCheck& check, const fs::path& file, const CheckOptions& options)
        : check_(check), folder_(package_folder_of(file)), options_(options), banned_(options.banned_words) {}

    // Row checks must come before count_unreferenced, because only check_picture fills
    // referenced_.
    void run(const PackageContent& content) {
        check_.format = content.format;
        check_.rows = static_cast<int>(content.rows.size());
        columns_ = generation::package_columns(content.format);
        if (content.rows.empty()) {
            PackageProblem none;
            none.kind = ProblemKind::NoRows;
            none.text = "数据包没有数据行"_gbk;
            check_.problems.push_back(std::move(none));
        }
        for (const int line : content.wrong_header_lines) {
            PackageProblem header;
            header.kind = ProblemKind::HeaderLine;
            header.line = line;
            header.text = "与"_gbk + format_name(content.format) + "的表头不一致"_gbk;
            check_.problems.push_back(std::move(header));
        }
        const bool last_row_cut = !content.rows.empty() && content.rows.back().cut;
        // A missing end marker is not reported separately when the last row is cut, since that row
        // already gets a CutRow problem.
        if (content.end_missing && !last_row_cut) {
            add_file_problem("文件结尾缺少结束符（文件可能不完整）"_gbk);
        }
        if (content.bytes_after_end) {
            add_file_problem("文件的结束符之后还有内容"_gbk);
        }
        for (const PackageRow& row : content.rows) {
            check_row(row);
        }
        count_unreferenced();
    }

  private:
    // row and line are left unset here, as for NoRows. problem_line prints a problem with row 0 as
    // concerning the whole file.
    void add_file_problem(std::string text) {
        PackageProblem problem;
        problem.kind = ProblemKind::FileEnd;
        problem.text = std::move(text);
        check_.problems.push_back(std::move(problem));
    }

    // Stamps the problem with the row's number and line and with the current offer_id_. Callers
    // pass 1-based columns, such as index + 1.
    void add(const PackageRow& row, ProblemKind kind, std::string text, int column = 0,
             std::string path = {}) {
        PackageProblem problem;
        problem.kind = kind;
        problem.row = row.number;
        problem.line = row.line;
        problem.column = column;
        problem.offer_id = offer_id_;
        problem.text = std::move(text);
        problem.path = std::move(path);
        check_.problems.push_back(std::move(problem));
    }

    void check_row(const PackageRow& row) {
        // Cleared first so that a row which stops before its id is read does not carry the
        // previous row's id.
        offer_id_.clear();
        // A cut, badly quoted or wrongly sized row stops here. Every later check indexes fields by
        // columns_, which is only valid when the field count matches.
        if (row.cut) {
            add(row, ProblemKind::CutRow, "文件在此行中途结束（文件不完整）"_gbk);
            return;
        }
        if (row.quote_error) {
            add(row, ProblemKind::QuoteError, "引号不配对（有引号没有闭合，或引号外还有内容）"_gbk);
            return;
        }
        if (row.fields.size() != columns_.count) {
            add(row, ProblemKind::ColumnCount,
                "有 "_gbk + decimal(row.fields.size()) + " 列，应为 "_gbk + decimal(columns_.count) +
                    " 列"_gbk);
            return;
        }
        if (columns_.has_offer_id) {
            offer_id_ = row.fields[columns_.offer_id];
        }
        // The label names the encoding the reader decoded with for each format.
        const std::string encoding = check_.format == PackageFormat::ListingAssistant ? "UTF-16"_gbk : "GBK";
        for (const std::size_t column : row.undecodable_columns) {
            add(row, ProblemKind::Undecodable,
                "第 "_gbk + decimal(column) + " 列含有无法按 "_gbk + encoding + " 解码的内容"_gbk,
                static_cast<int>(column));
        }
        if (columns_.has_offer_id && offer_id_.empty()) {
            add(row, ProblemKind::MissingOfferId, "没有宝贝ID"_gbk, static_cast<int>(columns_.offer_id + 1));
        }
        check_limits(row);
        check_main_pictures(row);
        check_description_pictures(row);
    }

    // What the importing assistant takes badly: title length, banned words, the same offer twice, prices.
    void check_limits(const PackageRow& row) {
        const std::string& title = row.fields[columns_.subject];
        const int title_column = static_cast<int>(columns_.subject + 1);
        // The length is counted in bytes of the field's text, not in characters.
        if (title.size() > kMaximumTitleBytes) {
            add(row, ProblemKind::TitleTooLong,
                "标题有 "_gbk + decimal(title.size()) + " 字节，超过 "_gbk + decimal(kMaximumTitleBytes) +
                    " 字节（导入时超出的部分被截掉）"_gbk,
                title_column);
        }
        // first_in returns "" when the title holds no banned word.
        if (const std::string word = banned_.first_in(title); !word.empty()) {
            add(row, ProblemKind::BannedWord, "标题含有违禁词“"_gbk + word + "”"_gbk, title_column);
        }
        const std::string& description = row.fields[columns_.description];
        if (const std::string word = settings::first_banned_in_markup(banned_, description); !word.empty()) {
            add(row, ProblemKind::BannedWord, "描述含有违禁词“"_gbk + word + "”"_gbk,
                static_cast<int>(columns_.description + 1));
        }
        // The listing assistant's file has no offer id: the same offer gives the same row.
        std::string key = columns_.has_offer_id ? offer_id_ : std::string();
        if (!columns_.has_offer_id) {
            for (const std::string& field : row.fields) {
                key += field + '\x1F';
            }
        }
        if (!key.empty()) {
            // Only the first row with a key is stored, so every duplicate names that first row.
            const auto [first, added] = offer_rows_.emplace(std::move(key), row.number);
            if (!added) {
                add(row, ProblemKind::DuplicateOffer,
                    "与第 "_gbk + decimal(static_cast<std::size_t>(first->second)) + " 行是同一个宝贝"_gbk);
            }
        }
        for (const std::string& price : prices_of(check_.format, row.fields[columns_.price])) {
            if (const auto fault = price_fault(price)) {
                add(row, ProblemKind::BadPrice, *fault, static_cast<int>(columns_.price + 1));
                // At most one price problem per row: the first faulty price.
                break;
            }
        }
    }

    // Each entry ends in ":|;" and its picture name is the text before its first ':'. So
    // "abc:1:|;" checks "abc" followed by the format's main picture extension. Names with a
    // separator, ".", or ".." are rejected, which keeps paths inside folder_. A bad entry or
    // trailing text without the terminator gives one PictureField problem and ends the field;
    // pictures checked before it stay counted.
    void check_main_pictures(const PackageRow& row) {
        const std::string& field = row.fields[columns_.picture];
        const int column = static_cast<int>(columns_.picture + 1);
        const std::string extension(generation::main_picture_extension(check_.format));
        static constexpr std::string_view kEntryEnd = ":|;";
        for (std::size_t at = 0; at < field.size();) {
            const std::size_t end = field.find(kEntryEnd, at);
            const std::string_view entry =
                std::string_view(field).substr(at, end == std::string::npos ? npos : end - at);
            const std::size_t colon = entry.find(':');
            const std::string_view name = entry.substr(0, colon);
            if (end == std::string::npos || colon == std::string_view::npos || name.empty() || name == "." ||
                name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
                add(row, ProblemKind::PictureField, "图片栏格式不正确"_gbk, column);
                return;
            }
            check_picture(row, column, folder_ / common::native_path(std::string(name) + extension), {},
                          true);
            at = end + kEntryEnd.size();
        }
    }

    void check_description_pictures(const PackageRow& row) {
        const int column = static_cast<int>(columns_.description + 1);
        // Repeats within one description are skipped by address text; across rows, findings_ stops
        // the file being inspected again.
        std::set<std::string> seen;  // a picture shown twice in one description is looked at once
        for (const std::string& address : local_addresses(row.fields[columns_.description])) {
            if (!seen.insert(address).second) {
                continue;
            }
            const fs::path path = common::native_path(address);
            // A picture outside the folder is reported and is still inspected. Its extension must
            // match its content.
            if (!is_inside(path, folder_)) {
                add(row, ProblemKind::PictureOutside, "描述图片不在数据包文件夹内"_gbk, column, address);
            }
            check_picture(row, column, path, extension_of(address), false);
        }
    }

    void check_picture(const PackageRow& row, int column, const fs::path& path, const std::string& extension,
                       bool any_kind) {
        // Counts every reference, so a picture used by two rows counts twice but is opened once.
        ++check_.pictures;
        const std::string key = path.lexically_normal().string();
        referenced_.insert(key);
        auto found = findings_.find(key);
        if (found == findings_.end()) {
            // A cached finding is reused, so each referencing row gets its own copy of the
            // problem.
            found = findings_.emplace(key, inspect_picture(path, extension, any_kind)).first;
        }
        if (!found->second.fine) {
            add(row, found->second.kind, found->second.text, column, common::gbk_path_text(path));
        } else if (any_kind && found->second.size > kMaximumMainPictureBytes) {
            add(row, ProblemKind::PictureTooLarge,
                "主图有 "_gbk + decimal(found->second.size) + " 字节，超过 3 MB"_gbk, column,
                common::gbk_path_text(path));
        }
    }

    void count_unreferenced() {
        check_.leftovers_listed = options_.list_leftovers;
        std::error_code error;
        // The walk stops at the first iteration error and keeps what it counted so far. Only
        // regular files that were never referenced count as leftovers. Both sides are compared as
        // lexically normal path strings built from folder_.
        fs::recursive_directory_iterator walk(folder_, error);
        if (error) {
            return;  // no package folder: nothing left over
        }
        for (auto it = fs::begin(walk); it != fs::end(walk); it.increment(error)) {
            if (error) {
                break;
            }
            std::error_code type_error;
            // A stopped run's journal is the program's own, not a file left over.
            if (it->is_regular_file(type_error) &&
                !referenced_.contains(it->path().lexically_normal().string()) &&
                !generation::is_journal_name(it->path().filename().string())) {
                ++check_.unreferenced_files;
                if (options_.list_leftovers) {
                    check_.leftover_files.push_back(common::gbk_path_text(it->path()));
                }
            }
        }
        // Sorted by the bytes of their GBK text.
        std::sort(check_.leftover_files.begin(), check_.leftover_files.end());
    }

    static constexpr std::size_t npos = std::string_view::npos;

    PackageCheck& check_;
    fs::path folder_;
    const CheckOptions& options_;
    settings::BannedWords banned_;
    std::unordered_map<std::string, int> offer_rows_;  // offer (or row) key: the first row with it
    generation::PackageColumns columns_{};
    std::string offer_id_;
    // The lexically normal path strings of every picture looked at.
    std::set<std::string> referenced_;
    // One inspection result per normalised path, whichever mode first asked for it.
    std::unordered_map<std::string, PictureFinding> findings_;
};

// The stable key written as "kind" in JSON; a value outside the enumerators gives "unknown".
std::string_view kind_key(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::HeaderLine:
            return "header-line";
        case ProblemKind::FileEnd:
            return "file-end";
        case ProblemKind::CutRow:
            return "cut-row";
        case ProblemKind::QuoteError:
            return "quote-error";
        case ProblemKind::ColumnCount:
            return "column-count";
        case ProblemKind::Undecodable:
            return "undecodable";
        case ProblemKind::MissingOfferId:
            return "missing-offer-id";
        case ProblemKind::PictureField:
            return "picture-field";
        case ProblemKind::PictureMissing:
            return "picture-missing";
        case ProblemKind::PictureUnreadable:
            return "picture-unreadable";
        case ProblemKind::PictureEmpty:
            return "picture-empty";
        case ProblemKind::NotAPicture:
            return "not-a-picture";
        case ProblemKind::PictureKindMismatch:
            return "picture-kind-mismatch";
        case ProblemKind::TitleTooLong:
            return "title-too-long";
        case ProblemKind::BannedWord:
            return "banned-word";
        case ProblemKind::DuplicateOffer:
            return "duplicate-offer";
        case ProblemKind::BadPrice:
            return "bad-price";
        case ProblemKind::NoRows:
            return "no-rows";
        case ProblemKind::LineEnds:
            return "line-ends";
        case ProblemKind::PictureOutside:
            return "picture-outside";
        case ProblemKind::PictureTooLarge:
            return "picture-too-large";
    }
    return "unknown";
}

// Converts the GBK text to UTF-8, then quotes it as a JSON string.
std::string json_text(std::string_view gbk) {
    return common::json_string(common::gbk_to_utf8(gbk));
}

}  // namespace

namespace {

// A Taobao Assistant file whose first line ends in a lone LF had its line ends changed (an editor, a
// transfer in text mode): its text with every lone LF made CR LF, so that its rows can still be checked.
std::optional<std::string> with_line_ends_restored(const std::string& bytes) {
    // Only the first line decides. No LF at all, or a first LF preceded by CR, leaves the text
    // alone. Otherwise every LF without a CR before it gets one, so "a\nb\r\nc\n" becomes
    // "a\r\nb\r\nc\r\n". The extra sixteenth reserved is only a size guess.
    const std::size_t first_end = bytes.find('\n');
    if (first_end == std::string::npos || (first_end > 0 && bytes[first_end - 1] == '\r')) {
        return std::nullopt;
    }
    std::string restored;
    restored.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            restored.push_back('\r');
        }
        restored.push_back(bytes[i]);
    }
    return restored;
}

}  // namespace

PackageCheck check_package(const fs::path& package_file, const CheckOptions& options) {
    PackageCheck check;
    check.file = common::gbk_path_text(package_file);
    std::error_code error;
    std::optional<std::string> read = std::nullopt;
    // A folder is never read, so it ends up Unreadable, like a file that cannot be read.
    if (!fs::is_directory(package_file, error)) {
        read = common::read_native_file(package_file);
    }
    if (!read) {
        check.status = CheckStatus::Unreadable;
        check.error = "无法读取文件："_gbk + check.file;
        return check;
    }
    std::string& bytes = *read;
    bool lone_line_feeds = false;
    // The line ends are restored before read_package, so the parser sees CR LF rows.
    if (detect_package_format(bytes) == PackageFormat::TaobaoAssistant5) {
        if (auto restored = with_line_ends_restored(bytes)) {
            bytes = std::move(*restored);
            lone_line_feeds = true;
        }
    }
    const auto content = read_package(bytes);
    if (!content) {
        check.status = CheckStatus::NotAPackage;
        check.error =
            "不是数据包文件（既不是淘宝助理5.X数据包，也不是阿里巴巴商机助理数据包）："_gbk + check.file;
        return check;
    }
    // Added before the Checker runs, so the LineEnds problem heads the list.
    if (lone_line_feeds) {
        PackageProblem line_ends;
        line_ends.kind = ProblemKind::LineEnds;
        line_ends.text = "换行符不是 CR LF"_gbk;
        check.problems.push_back(std::move(line_ends));
    }
    Checker(check, package_file, options).run(*content);
    return check;
}

// 2 when the file was never checked, 1 when any problem was found, 0 otherwise. Leftover files do
// not change the code.
int check_exit_code(const PackageCheck& check) {
    if (check.status != CheckStatus::Checked) {
        return 2;
    }
    return check.problems.empty() ? 0 : 1;
}

std::string problem_line(const PackageProblem& problem) {
    std::string line;
    // Header problems are placed by file line, row 0 marks the whole file, and other problems by
    // row with the offer id when there is one. A path, when present, follows the text.
    if (problem.kind == ProblemKind::HeaderLine) {
        line = "表头第 "_gbk + decimal(static_cast<std::size_t>(problem.line)) + " 行"_gbk;
    } else if (problem.row == 0) {
        line = "文件"_gbk;
    } else {
        line = "第 "_gbk + decimal(static_cast<std::size_t>(problem.row)) + " 行"_gbk;
        if (!problem.offer_id.empty()) {
            line += "（宝贝ID "_gbk + problem.offer_id + "）"_gbk;
        }
    }
    line += "："_gbk + problem.text;
    if (!problem.path.empty()) {
        line += "："_gbk + problem.path;
    }
    return line;
}

std::string summary_line(const PackageCheck& check) {
    if (check.status != CheckStatus::Checked) {
        return "数据包检查："_gbk + check.error;
    }
    return "数据包检查："_gbk + decimal(static_cast<std::size_t>(check.rows)) + " 行，"_gbk +
           decimal(check.problems.size()) + " 个问题，"_gbk +
           decimal(static_cast<std::size_t>(check.unreferenced_files)) + " 个多余文件"_gbk;
}

// GBK text with LF line ends: every problem, then the leftover files (present only when listing
// was asked), then the summary.
std::string report_text(const PackageCheck& check) {
    std::string text;
    for (const PackageProblem& problem : check.problems) {
        text += problem_line(problem) + "\n";
    }
    for (const std::string& file : check.leftover_files) {
        text += "多余文件："_gbk + file + "\n";
    }
    return text + summary_line(check) + "\n";
}

std::string report_json(const PackageCheck& check) {
    const auto number = [](long long value) { return std::to_string(value); };
    // The JSON is built by hand with fixed indentation; all text goes through json_text, so the
    // output is UTF-8.
    std::string json = "{\n  \"file\": " + json_text(check.file) + ",\n  \"status\": ";
    switch (check.status) {
        case CheckStatus::Checked:
            json += "\"checked\"";
            break;
        case CheckStatus::Unreadable:
            json += "\"unreadable\"";
            break;
        case CheckStatus::NotAPackage:
            json += "\"not-a-package\"";
            break;
    }
    // An unchecked file gets only file, status, error and summary.
    if (check.status != CheckStatus::Checked) {
        return json + ",\n  \"error\": " + json_text(check.error) +
               ",\n  \"summary\": " + json_text(summary_line(check)) + "\n}\n";
    }
    json += ",\n  \"format\": ";
    json +=
        check.format == PackageFormat::ListingAssistant ? "\"listing-assistant\"" : "\"taobao-assistant-5\"";
    json += ",\n  \"rows\": " + number(check.rows) + ",\n  \"pictures\": " + number(check.pictures) +
            ",\n  \"problem_count\": " + number(static_cast<long long>(check.problems.size())) +
            ",\n  \"unreferenced_files\": " + number(check.unreferenced_files) + ",\n  \"problems\": [";
    for (std::size_t i = 0; i < check.problems.size(); ++i) {
        const PackageProblem& p = check.problems[i];
        json += i == 0 ? "\n    {" : ",\n    {";
        json += "\"row\": " + number(p.row) + ", \"line\": " + number(p.line) +
                ", \"column\": " + number(p.column) + ", \"offer_id\": " + json_text(p.offer_id) +
                ", \"kind\": \"" + std::string(kind_key(p.kind)) + "\", \"message\": " + json_text(p.text) +
                ", \"path\": " + json_text(p.path) + ", \"line_text\": " + json_text(problem_line(p)) + "}";
    }
    json += check.problems.empty() ? "]" : "\n  ]";
    // leftover_files appears only when listing was asked for, so an absent key differs from an
    // empty list.
    if (check.leftovers_listed) {
        json += ",\n  \"leftover_files\": [";
        for (std::size_t i = 0; i < check.leftover_files.size(); ++i) {
            json += (i == 0 ? "\n    " : ",\n    ") + json_text(check.leftover_files[i]);
        }
        json += check.leftover_files.empty() ? "]" : "\n  ]";
    }
    return json + ",\n  \"summary\": " + json_text(summary_line(check)) + "\n}\n";
}

}  // namespace quorvane::package

// The package check: reads a package file and its picture folder back and lists what would go wrong when
// the owner imports it. Used by `quorvane-cli check` and by the desktop program's completion window.
//
// What it looks at:
// - the file: its format (from the first bytes), its three header lines as the writer writes them, and for
//   the listing assistant the closing zero character;
// - every row: its count of fields (48 or 25), fields that do not decode, quoting errors, a row the file
//   ends in the middle of, the offer id (Taobao Assistant 5.x; the listing assistant's file has none);
// - every picture the picture column names (package folder, name, ".tbi" or ".ali") and every local
//   picture a description refers to ("file://" address): the file exists, is not empty, and its first bytes
//   are a picture (JPEG, PNG, GIF, BMP, WebP) of the kind its extension names (a main picture's extension
//   names no kind: any of the five will do). Only the first bytes of each picture are read;
// - files in the package folder (and below it) that no row names: counted (and listed), not a problem;
// - the limits of the assistant that imports it: a title over 60 bytes of GBK, a banned word in the title or
//   in the description's text, the same offer in two rows, a price that is empty, not a number, zero or
//   negative, a package without rows, a Taobao Assistant file whose line ends are not CR LF (it is then read
//   as if they were, so its rows are still checked), a description picture outside the package folder (a
//   copied package that still reads the original's pictures), a main picture over 3 MB.
// A row with a quoting error or the wrong count of fields is reported for that alone: its columns cannot be
// trusted, so its pictures are not looked at. Every problem is reported once, with its row.
//
// Texts (problem texts, paths, offer ids) are GBK, as everywhere in the core.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/options.h"
#include "settings/title_rule.h"

namespace quorvane::package {

enum class CheckStatus {
    Checked,
    Unreadable,   // the file cannot be read
    NotAPackage,  // neither format's first bytes
};

enum class ProblemKind {
    HeaderLine,         // a header line differs from the writer's
    FileEnd,            // the closing zero character is missing, or bytes follow it
    CutRow,             // the file ends inside the row
    QuoteError,         // a quote that does not close, or stray quotes
    ColumnCount,        // not 48 (or 25) fields
    Undecodable,        // a field that does not decode in the file's encoding
    MissingOfferId,     // the offer id column is empty
    PictureField,       // the picture column does not read as "name:1:k:|;" entries
    PictureMissing,     // no such file
    PictureUnreadable,  // it exists but cannot be read (or is not a file)
    PictureEmpty,       // an empty file
    NotAPicture,        // its first bytes are no picture of the five kinds
    PictureKindMismatch,
    TitleTooLong,     // over 60 bytes of GBK: the assistant cuts it
    BannedWord,       // a banned word in the title or the description's text
    DuplicateOffer,   // the same offer as an earlier row
    BadPrice,         // empty, not a number, zero or negative
    NoRows,           // the package holds no row
    LineEnds,         // a Taobao Assistant file whose lines do not end in CR LF
    PictureOutside,   // a description picture outside the package folder
    PictureTooLarge,  // a main picture over kMaximumMainPictureBytes
};

// The assistant's limits the check holds a package to.
inline constexpr std::size_t kMaximumTitleBytes = 60;
inline constexpr std::uintmax_t kMaximumMainPictureBytes = std::uintmax_t{3} << 20;

// What the check looks for beyond the package's own form.
struct CheckOptions {
    // Banned words (GBK) looked for in titles and descriptions; the default list unless the caller has the
    // run directory's (settings::banned_words_for_check).
    std::vector<std::string> banned_words = settings::default_banned_words();
    // Keep the paths of the files no row names (PackageCheck::leftover_files) and report them.
    bool list_leftovers = false;
};

struct PackageProblem {
    ProblemKind kind = ProblemKind::HeaderLine;
    int row = 0;           // 1-based data row; 0 for the file as a whole and its header
    int line = 0;          // the file's line (1-based); 0 when none
    int column = 0;        // 1-based; 0 when the problem is not one column's
    std::string offer_id;  // GBK; empty when the row has none (or the format carries none)
    std::string text;      // GBK: what is wrong, in the program's words
    std::string path;      // GBK path text of the picture concerned; empty for other problems
};

struct PackageCheck {
    CheckStatus status = CheckStatus::Checked;
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    std::string file;  // GBK path text of the package file (for showing)
    int rows = 0;
    int pictures = 0;  // picture references looked at
    std::vector<PackageProblem> problems;
    int unreferenced_files = 0;
    std::vector<std::string> leftover_files;  // GBK path texts, sorted; with CheckOptions::list_leftovers
    bool leftovers_listed = false;
    std::string error;  // GBK; why the file could not be checked (status other than Checked)
};

// Checks the package file and the package folder beside it (the file's folder followed by its name up to
// the first "."). Never throws.
PackageCheck check_package(const std::filesystem::path& package_file, const CheckOptions& options = {});

// 0 when checked without problems, 1 when problems were found, 2 when the file could not be checked.
int check_exit_code(const PackageCheck& check);

// One problem as a line of the report (GBK, no line end): "第 3 行（宝贝ID 123）：图片不存在：PATH".
std::string problem_line(const PackageProblem& problem);

// The summary (GBK, no line end): "数据包检查：N 行，M 个问题，K 个多余文件", or why the file could not
// be checked.
std::string summary_line(const PackageCheck& check);

// The whole report: one line per problem, then (when listed) one line per left-over file ("多余文件：PATH"),
// then the summary; each line ends with "\n". GBK.
std::string report_text(const PackageCheck& check);

// The same findings as one JSON document (UTF-8), ending with "\n"; "leftover_files" (an array of paths)
// only when they were listed.
std::string report_json(const PackageCheck& check);

}  // namespace quorvane::package

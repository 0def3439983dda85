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
// - files in the package folder (and below it) that no row names: counted, not a problem.
// A row with a quoting error or the wrong count of fields is reported for that alone: its columns cannot be
// trusted, so its pictures are not looked at. Every problem is reported once, with its row.
//
// Texts (problem texts, paths, offer ids) are GBK, as everywhere in the core.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings/options.h"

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
    std::string error;  // GBK; why the file could not be checked (status other than Checked)
};

// Checks the package file and the package folder beside it (the file's folder followed by its name up to
// the first "."). Never throws.
PackageCheck check_package(const std::filesystem::path& package_file);

// 0 when checked without problems, 1 when problems were found, 2 when the file could not be checked.
int check_exit_code(const PackageCheck& check);

// One problem as a line of the report (GBK, no line end): "第 3 行（宝贝ID 123）：图片不存在：PATH".
std::string problem_line(const PackageProblem& problem);

// The summary (GBK, no line end): "数据包检查：N 行，M 个问题，K 个多余文件", or why the file could not
// be checked.
std::string summary_line(const PackageCheck& check);

// The whole report: one line per problem, then the summary; each line ends with "\n". GBK.
std::string report_text(const PackageCheck& check);

// The same findings as one JSON document (UTF-8), ending with "\n".
std::string report_json(const PackageCheck& check);

}  // namespace quorvane::package

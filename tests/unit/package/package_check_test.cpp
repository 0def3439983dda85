// The package check over packages made by the package writer (both formats) and damaged on purpose: each
// damage is reported once, with its row; what cannot be read as a package is refused.
#include "package/package_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/json_text.h"
#include "generation/package_writer.h"
#include "package/package_reader.h"
#include "package/picture_signature.h"
#include "support/temp_dir.h"

namespace quorvane::package {
namespace {

using namespace common::literals;
namespace fs = std::filesystem;
using settings::PackageFormat;

// The explicit lengths keep the embedded zero bytes, which the plain char* constructor would stop
// at. The 50 filler bytes give each picture a nonzero size past its signature.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12) + std::string(50, 'j');
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + std::string(50, 'p');

// Creates any missing parent folders, so a picture under offerN/ can be written in one call. The
// stream truncates, so an existing file is replaced.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be read gives an empty string, so a missing file and an empty one look alike
// here.
std::string read(const fs::path& path) {
    return common::read_native_file(path).value_or(std::string());
}

// A package of three offers written by the package writer, with its pictures: two main pictures per
// offer and one description picture.
class PackageCheckTest : public ::testing::TestWithParam<PackageFormat> {
  public:
    // The damage test calls this again before each damage. Every picture and the file are
    // overwritten, so repeating it restores the package as first written.
    void SetUp() override {
        format_ = GetParam();
        const std::string extension(generation::main_picture_extension(format_));
        std::string text;
        // Offer n gets id 60000000n (600000001 to 600000003) and subject "连衣裙 n". Its main
        // pictures mNa (JPEG bytes) and mNb (PNG bytes) take the format's extension, and its
        // description picture offerN/dN.jpg is named by absolute path.
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            generation::OfferRecord record;
            record.offer_id = "60000000" + n;
            record.subject = "连衣裙 "_gbk + n;
            record.amount = "100";
            record.retail_price = "19.90";
            record.price_ranges = "1,,12.50;";
            record.features = "{\"\"4341\"\":\"\"1,,12.50;\"\"}";
            record.sku_array = "[]";
            record.sku_pics = "{\"\"\"\":[]}";
            record.sku_props = ";";
            record.picture_field = "m" + n + "a:1:0:|;m" + n + "b:1:1:|;";
            record.description = "<p>说明</p><IMG src=\"\"file://"_gbk + folder().string() + "/offer" + n +
                                 "/d" + n + ".jpg\"\">";
            text += generation::package_row(format_, record);
            write(folder() / ("m" + n + "a" + extension), kJpeg);
            write(folder() / ("m" + n + "b" + extension), kPng);
            write(folder() / ("offer" + n) / ("d" + n + ".jpg"), kJpeg);
        }
        // The rows are joined first and the file is written once, in the byte form
        // package_file_bytes gives the format.
        write(file(), generation::package_file_bytes(format_, text));
    }

    // The package's files (public for the table of damages below).
    fs::path file() const { return dir_.path() / "pack.v1.csv"; }
    fs::path folder() const { return dir_.path() / "pack"; }
    bool listing() const { return format_ == PackageFormat::ListingAssistant; }
    PackageFormat format() const { return format_; }
    // The file's text as UTF-8 (the listing assistant's file without its byte-order mark and closing zero).
    std::string text() const {
        const std::string bytes = read(file());
        if (!listing()) {
            return common::gbk_to_utf8(bytes);
        }
        // The listing file is two mark bytes, little-endian UTF-16 units, then two zero bytes, so
        // there are (size − 4) / 2 units starting at offset 2. For example, 10 bytes give 3 units
        // at offsets 2, 4 and 6, each being the low byte plus the next byte shifted left by 8.
        std::u16string units((bytes.size() - 4) / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                             static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        }
        return common::utf16_to_utf8(units);
    }
    void write_text(const std::string& utf8) const {
        if (!listing()) {
            write(file(), common::utf8_to_gbk(utf8));
            return;
        }
        // Adds back the mark and the two closing zero bytes that text() strips, so an edited file
        // keeps the listing layout.
        write(file(),
              "\xFF\xFE" + common::gbk_to_utf16le_bytes(common::utf8_to_gbk(utf8)) + std::string(2, '\0'));
    }
    // Replaces the first occurrence of `from` in the file's text (in row `row` and after, when given).
    void edit(const std::string& from, const std::string& to, int row = 0) const {
        std::string t = text();
        // For a given row the search starts at that row's subject, so an edit aimed at row 2 skips
        // the same text in row 1; row 0 searches from the start. A `from` that is not found stops
        // the test through the assertion.
        const std::size_t row_start = row == 0 ? 0 : t.find("连衣裙 " + std::to_string(row));
        const std::size_t at = t.find(from, row_start);
        ASSERT_NE(at, std::string::npos) << from;
        write_text(t.replace(at, from.size(), to));
    }
    // The main picture files of offer `n` ("m2a.tbi").
    fs::path main_picture(int n, char which) const {
        return folder() /
               ("m" + std::to_string(n) + which + std::string(generation::main_picture_extension(format_)));
    }

  protected:
    PackageFormat format_{};
    testing::TempDir dir_;
};

TEST_P(PackageCheckTest, AWrittenPackageHasNoProblem) {
    // Files in the package folder that no row names are counted as unreferenced, not reported. The
    // 9 pictures are 3 offers times 2 main pictures plus 1 description picture.
    write(folder() / "left.tbi", kJpeg);  // from an earlier run: counted, not a problem
    write(folder() / "offer9" / "x.gif", "GIF89a");
    const PackageCheck check = check_package(file());
    EXPECT_EQ(check.status, CheckStatus::Checked);
    EXPECT_EQ(check.format, format_);
    EXPECT_EQ(check.rows, 3);
    EXPECT_EQ(check.pictures, 9);
    EXPECT_TRUE(check.problems.empty()) << report_text(check);
    EXPECT_EQ(check.unreferenced_files, 2);
    EXPECT_EQ(check_exit_code(check), 0);
    EXPECT_EQ(common::gbk_to_utf8(report_text(check)), "数据包检查：3 行，0 个问题，2 个多余文件\n");
}

// apply receives the fixture by const reference, which is why its helpers are const. row is the
// expected problem's row, 0 for a problem of the whole file.
struct Damage {
    const char* name;
    void (*apply)(const PackageCheckTest&);
    ProblemKind kind;
    int row;
    int rows;  // rows the check reads afterwards
};

// Each damage is done to the second offer (row 2) unless it is the file's.
const Damage kDamages[] = {
    {"missing picture",
     [](const PackageCheckTest& t) {
         // Removes the picture under both extensions because the format decides which one exists.
         // The non-throwing result of removing an absent file is simply false.
         fs::remove(t.folder() / "m2a.tbi"), fs::remove(t.folder() / "m2a.ali");
     },
     ProblemKind::PictureMissing, 2, 3},
    {"empty picture", [](const PackageCheckTest& t) { write(t.folder() / "offer2" / "d2.jpg", ""); },
     ProblemKind::PictureEmpty, 2, 3},
    {"PNG named .jpg", [](const PackageCheckTest& t) { write(t.folder() / "offer2" / "d2.jpg", kPng); },
     ProblemKind::PictureKindMismatch, 2, 3},
    {"HTML page as a main picture",
     [](const PackageCheckTest& t) {
         for (const char* ext : {".tbi", ".ali"}) {
             if (fs::exists(t.folder() / (std::string("m2b") + ext))) {
                 write(t.folder() / (std::string("m2b") + ext), "<html>gone</html>");
             }
         }
     },
     ProblemKind::NotAPicture, 2, 3},
    {"one column too few",
     [](const PackageCheckTest& t) {
         // The last field of row 2 goes: 47 columns (24 for the listing assistant).
         std::string s = t.text();
         // Starting one byte before row 2's subject, the search finds row 2's line end.
         // find_last_of then looks backward for the last separator before it, and erase drops that
         // separator and the field after it.
         const std::size_t row2 = s.find("连衣裙 2") - 1;
         const std::size_t end = s.find("\r\n", row2);
         const std::size_t last = s.find_last_of(t.listing() ? '\t' : ',', end);
         s.erase(last, end - last);
         t.write_text(s);
     },
     ProblemKind::ColumnCount, 2, 3},
    {"cut quote", [](const PackageCheckTest& t) { t.edit("连衣裙 2\"", "连衣裙 2"); },
     ProblemKind::QuoteError, 2, 3},
    {"cut file",
     [](const PackageCheckTest& t) {
         std::string bytes = read(t.file());
         const std::string marker = t.listing() ? common::gbk_to_utf16le_bytes("说明"_gbk) : "说明"_gbk;
         const std::size_t second = bytes.find(marker, bytes.find(marker) + 1);
         // Keeps the file only up to two bytes (three in UTF-16) into row 2's description marker,
         // so row 2 is cut and row 3 disappears; that is why the check reads 2 rows.
         write(t.file(), bytes.substr(0, second + (t.listing() ? 3 : 2)));  // odd: half a UTF-16 unit
     },
     ProblemKind::CutRow, 2, 2},
    {"header", [](const PackageCheckTest& t) { t.edit(t.listing() ? "产品ID" : "宝贝名称", "名称"); },
     ProblemKind::HeaderLine, 0, 3},
    // The assistant's limits.
    {"title of 62 bytes",
     [](const PackageCheckTest& t) {
         std::string longer = "连衣裙 2";  // 8 bytes of GBK, and 27 characters of 2 bytes
         for (int i = 0; i < 27; ++i) {
             longer += "长";
         }
         t.edit("连衣裙 2", longer);
     },
     ProblemKind::TitleTooLong, 2, 3},
    {"banned word in the title", [](const PackageCheckTest& t) { t.edit("连衣裙 2", "顶级连衣裙 2"); },
     ProblemKind::BannedWord, 2, 3},
    {"banned word in the description's text",
     [](const PackageCheckTest& t) { t.edit("说明", "最佳说明", 2); }, ProblemKind::BannedWord, 2, 3},
    {"same offer twice",
     [](const PackageCheckTest& t) {
         // Row 2 becomes a copy of row 1.
         std::string s = t.text();
         // Each row start is the byte after the newline before its subject. Replacing row 2's span
         // [row2, row3) with row 1's span copies row 1, id included, which is why the duplicate is
         // expected on row 2 with id 600000001.
         const std::size_t row1 = s.rfind('\n', s.find("连衣裙 1")) + 1;
         const std::size_t row2 = s.rfind('\n', s.find("连衣裙 2")) + 1;
         const std::size_t row3 = s.rfind('\n', s.find("连衣裙 3")) + 1;
         s.replace(row2, row3 - row2, s.substr(row1, row2 - row1));
         t.write_text(s);
     },
     ProblemKind::DuplicateOffer, 2, 3},
    {"price not a number",
     [](const PackageCheckTest& t) {
         // The listing form's price is damaged in its price-range field, the other form's in its
         // retail price. The tabs or commas on both sides keep the match to the whole field.
         t.listing() ? t.edit("\t1,,12.50;\t", "\t1,,12.5元;\t", 2) : t.edit(",19.90,", ",19.9元,", 2);
     },
     ProblemKind::BadPrice, 2, 3},
    {"price zero",
     [](const PackageCheckTest& t) {
         t.listing() ? t.edit("\t1,,12.50;\t", "\t1,,0.00;\t", 2) : t.edit(",19.90,", ",0.00,", 2);
     },
     ProblemKind::BadPrice, 2, 3},
    {"price negative",
     [](const PackageCheckTest& t) {
         t.listing() ? t.edit("\t1,,12.50;\t", "\t1,,-2;\t", 2) : t.edit(",19.90,", ",-2,", 2);
     },
     ProblemKind::BadPrice, 2, 3},
    {"price empty",
     [](const PackageCheckTest& t) {
         t.listing() ? t.edit("\t1,,12.50;\t", "\t\t", 2) : t.edit(",19.90,", ",,", 2);
     },
     ProblemKind::BadPrice, 2, 3},
    {"no rows",
     [](const PackageCheckTest& t) { write(t.file(), generation::package_file_bytes(t.format(), "")); },
     ProblemKind::NoRows, 0, 0},
    {"description picture outside the package folder",
     [](const PackageCheckTest& t) {
         // The copy sits beside the package folder rather than inside it, and row 2's description
         // is pointed at the copy.
         const fs::path elsewhere = t.file().parent_path() / "copied-from" / "d2.jpg";
         write(elsewhere, kJpeg);
         t.edit((t.folder() / "offer2" / "d2.jpg").string(), elsewhere.string());
     },
     ProblemKind::PictureOutside, 2, 3},
    {"main picture over 3 MB",
     [](const PackageCheckTest& t) { write(t.main_picture(2, 'a'), kJpeg + std::string(3 << 20, 'j')); },
     ProblemKind::PictureTooLarge, 2, 3},
};

// Each damage starts from the undamaged file and freshly written pictures, so damages never add up
// and exactly one problem is expected each time.
TEST_P(PackageCheckTest, EveryDamageIsReportedOnceWithItsRow) {
    const std::string original = read(file());
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        write(file(), original);
        SetUp();  // the pictures as written
        damage.apply(*this);
        const PackageCheck check = check_package(file());
        ASSERT_EQ(check.status, CheckStatus::Checked);
        EXPECT_EQ(check.rows, damage.rows);
        ASSERT_EQ(check.problems.size(), 1u) << common::gbk_to_utf8(report_text(check));
        const PackageProblem& problem = check.problems[0];
        EXPECT_EQ(problem.kind, damage.kind) << common::gbk_to_utf8(problem_line(problem));
        EXPECT_EQ(problem.row, damage.row);
        if (damage.row != 0) {
            // line is row + 3 because the rows start on the file's fourth line.
            EXPECT_EQ(problem.line, 3 + damage.row);
            // The offer id is expected to be blank for the listing form and for damages that break
            // the row's fields (quote, column count, cut). Otherwise it is the row's own id,
            // except the copied row, which carries row 1's.
            EXPECT_EQ(problem.offer_id, listing() || damage.kind == ProblemKind::QuoteError ||
                                                damage.kind == ProblemKind::ColumnCount ||
                                                damage.kind == ProblemKind::CutRow
                                            ? ""
                                        : damage.kind == ProblemKind::DuplicateOffer ? "600000001"
                                                                                     : "600000002");
        }
        // Any reported problem gives exit code 1. Files that cannot be read or are not a package
        // give 2, as tested further below.
        EXPECT_EQ(check_exit_code(check), 1);
    }
}

// The banned words are the caller's list (the run directory's), never looked for inside tags; the files no
// row names are listed when asked for.
TEST_P(PackageCheckTest, TheCallersBannedWordsAndTheLeftOverFiles) {
    CheckOptions options;
    // "IMG" and "offer" occur only inside the description's tag and its picture path, so only "说明"
    // is reported, once in each of the 3 rows, and always at the description's column for the
    // format.
    options.banned_words = {"说明"_gbk, "IMG", "offer"};
    PackageCheck check = check_package(file(), options);
    ASSERT_EQ(check.problems.size(), 3u) << common::gbk_to_utf8(report_text(check));
    for (const PackageProblem& problem : check.problems) {
        EXPECT_EQ(problem.kind, ProblemKind::BannedWord);
        EXPECT_EQ(common::gbk_to_utf8(problem.text), "描述含有违禁词“说明”");
        EXPECT_EQ(problem.column, listing() ? 8 : 21);
    }
    // With the words cleared and list_leftovers set, each unreferenced file is listed on its own
    // line before the summary, in the order shown here, and also appears in the JSON.
    options.banned_words.clear();
    write(folder() / "left.tbi", kJpeg);
    write(folder() / "offer9" / "x.gif", "GIF89a");
    options.list_leftovers = true;
    check = check_package(file(), options);
    EXPECT_TRUE(check.problems.empty());
    const std::vector<std::string> leftovers = {(folder() / "left.tbi").string(),
                                                (folder() / "offer9" / "x.gif").string()};
    EXPECT_EQ(check.leftover_files, leftovers);
    EXPECT_EQ(report_text(check), "多余文件："_gbk + leftovers[0] + "\n" + "多余文件："_gbk + leftovers[1] +
                                      "\n" + "数据包检查：3 行，0 个问题，2 个多余文件\n"_gbk);
    EXPECT_NE(report_json(check).find("\"leftover_files\": [\n    " + common::json_string(leftovers[0])),
              std::string::npos)
        << report_json(check);
    // Without list_leftovers the JSON has no leftover_files key at all.
    EXPECT_EQ(report_json(check_package(file())).find("leftover_files"), std::string::npos);
}

// A Taobao Assistant file whose line ends became LF says so plainly, and its rows are still checked.
TEST(PackageCheck, LineEndsThatAreNotCrLf) {
    testing::TempDir dir;
    generation::OfferRecord record;
    record.offer_id = "1";
    record.subject = "T恤"_gbk;
    record.retail_price = "9.90";
    const std::string row = generation::package_row(PackageFormat::TaobaoAssistant5, record);
    std::string bytes = generation::package_file_bytes(PackageFormat::TaobaoAssistant5, row + row);
    // The two identical rows also produce a duplicate problem after the line-ends one, and both
    // rows are still counted.
    bytes = common::replace_all(bytes, "\r\n", "\n");
    write(dir.path() / "lf.csv", bytes);
    const PackageCheck check = check_package(dir.path() / "lf.csv");
    EXPECT_EQ(check.rows, 2);
    ASSERT_EQ(check.problems.size(), 2u) << common::gbk_to_utf8(report_text(check));
    EXPECT_EQ(check.problems[0].kind, ProblemKind::LineEnds);
    EXPECT_EQ(common::gbk_to_utf8(problem_line(check.problems[0])), "文件：换行符不是 CR LF");
    EXPECT_EQ(check.problems[1].kind, ProblemKind::DuplicateOffer);
    EXPECT_NE(report_json(check).find("\"kind\": \"line-ends\""), std::string::npos);
}

TEST_P(PackageCheckTest, ProblemLinesAndTheirJson) {
    // One missing and one mismatched picture: the report lines go in row order, and for the Taobao
    // form they name the offer id.
    fs::remove(folder() / "offer3" / "d3.jpg");
    write(folder() / "offer1" / "d1.jpg", kPng);
    const PackageCheck check = check_package(file());
    ASSERT_EQ(check.problems.size(), 2u);
    const std::string id1 = listing() ? "" : "（宝贝ID 600000001）";
    const std::string id3 = listing() ? "" : "（宝贝ID 600000003）";
    EXPECT_EQ(common::gbk_to_utf8(report_text(check)),
              "第 1 行" + id1 + "：图片内容是 PNG，文件名却是 .jpg：" +
                  (folder() / "offer1" / "d1.jpg").string() + "\n第 3 行" + id3 + "：图片不存在：" +
                  (folder() / "offer3" / "d3.jpg").string() + "\n数据包检查：3 行，2 个问题，0 个多余文件\n");
    const std::string json = report_json(check);
    EXPECT_NE(json.find("\"status\": \"checked\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"problem_count\": 2"), std::string::npos);
    EXPECT_NE(json.find("\"kind\": \"picture-missing\""), std::string::npos);
    EXPECT_NE(json.find("\"path\": " + common::json_string((folder() / "offer3" / "d3.jpg").string())),
              std::string::npos);
    EXPECT_NE(
        json.find(listing() ? "\"format\": \"listing-assistant\"" : "\"format\": \"taobao-assistant-5\""),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PackageCheckTest,
                         ::testing::Values(PackageFormat::TaobaoAssistant5, PackageFormat::ListingAssistant),
                         [](const auto& info) {
                             // The instance names keep the test names readable, since a
                             // PackageFormat value would otherwise be shown by its number.
                             return info.param == PackageFormat::ListingAssistant
                                        ? std::string("ListingAssistant")
                                        : std::string("TaobaoAssistant");
                         });

// A JPEG, an empty file and a CSV with a foreign header are NotAPackage. A missing path and a
// directory are Unreadable. Both give exit code 2.
TEST(PackageCheck, FilesThatAreNoPackage) {
    testing::TempDir dir;
    write(dir.path() / "photo.csv", kJpeg);
    write(dir.path() / "empty.csv", "");
    write(dir.path() / "table.csv", "title,cid\r\n");
    for (const char* name : {"photo.csv", "empty.csv", "table.csv"}) {
        const PackageCheck check = check_package(dir.path() / name);
        EXPECT_EQ(check.status, CheckStatus::NotAPackage) << name;
        EXPECT_EQ(check_exit_code(check), 2);
        EXPECT_NE(report_json(check).find("\"status\": \"not-a-package\""), std::string::npos);
    }
    const PackageCheck missing = check_package(dir.path() / "none.csv");
    EXPECT_EQ(missing.status, CheckStatus::Unreadable);
    EXPECT_EQ(check_exit_code(missing), 2);
    EXPECT_EQ(check_package(dir.path()).status, CheckStatus::Unreadable);
}

TEST(PackageReader, FieldsThatDoNotDecodeAndRowsThatSpanLines) {
    const std::string header = generation::package_header_text(PackageFormat::TaobaoAssistant5);
    std::string row(47, ',');
    // A quoted field with a line end inside is one row; 0xFF is no GBK byte.
    const std::string text = header + "\"a\r\nb\"" + row + "\r\n\"x\xFFy\"" + row + "\r\n";
    const auto content = read_package(text);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->rows.size(), 2u);
    EXPECT_EQ(content->rows[0].fields[0], "a\r\nb");
    EXPECT_EQ(content->rows[0].fields.size(), 48u);
    EXPECT_EQ(content->rows[1].line, 6);
    // Columns are counted from 1, so the broken first field is reported as column 1.
    EXPECT_EQ(content->rows[1].undecodable_columns, std::vector<std::size_t>{1});
    EXPECT_TRUE(content->wrong_header_lines.empty());

    // A surrogate without its partner in the listing assistant's file; the closing zero missing.
    const std::string la_header =
        common::gbk_to_utf16le_bytes(generation::package_header_text(PackageFormat::ListingAssistant));
    std::string la_row = common::gbk_to_utf16le_bytes("\"a" + std::string(24, '\t') + "\r\n");
    // Inserts a lone high surrogate after the first two units (the quote and "a"). The quote is
    // also never closed, so either outcome is accepted. No closing zero is written, which sets
    // end_missing.
    la_row.insert(4, "\x00\xD8", 2);
    const auto la = read_package("\xFF\xFE" + la_header + la_row);
    ASSERT_TRUE(la);
    ASSERT_EQ(la->rows.size(), 1u);
    EXPECT_TRUE(la->rows[0].quote_error || !la->rows[0].undecodable_columns.empty());
    EXPECT_TRUE(la->end_missing);
}

// Only signatures are read. The two JPEG marker bytes alone are too short, and a RIFF container
// counts only when it holds WEBP. picture_kind_named matches extension names in any case, and
// "tbi" names no kind.
TEST(PictureSignature, KindsByTheirFirstBytes) {
    EXPECT_EQ(picture_kind_of(kJpeg), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind_of(kPng), PictureKind::Png);
    EXPECT_EQ(picture_kind_of("GIF87a..."), PictureKind::Gif);
    EXPECT_EQ(picture_kind_of("BM...."), PictureKind::Bmp);
    using namespace std::string_view_literals;
    EXPECT_EQ(picture_kind_of("RIFF\x10\x00\x00\x00WEBPVP8 "sv), PictureKind::WebP);
    EXPECT_EQ(picture_kind_of(std::string("RIFF\x10\x00\x00\x00", 8) + "ACON"),
              std::nullopt);  // an animated cursor
    EXPECT_EQ(picture_kind_of("\xFF\xD8"), std::nullopt);
    EXPECT_EQ(picture_kind_of(""), std::nullopt);
    EXPECT_EQ(picture_kind_named("JPG"), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind_named("jpeg"), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind_named("tbi"), std::nullopt);
}

TEST(JsonText, EscapesAndRepairs) {
    EXPECT_EQ(common::json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(common::json_string("价格"), "\"价格\"");
    EXPECT_EQ(common::json_string("x\xFFy\xE4\xBB"), "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace quorvane::package

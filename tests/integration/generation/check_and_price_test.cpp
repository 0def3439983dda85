// quorvane-cli check over packages that quorvane-cli generate wrote from the sim (clean, then damaged on
// purpose), its JSON read back; and the price rule of a run, from the run directory's options and from the
// command line, over both package formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <variant>

#include "common/encoding.h"
#include "generation/package_writer.h"
#include "generation/price_adjustment.h"
#include "generation_support.h"
#include "settings/price_rule.h"
#include "settings/title_rule.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// A small JSON reader, enough to read the check's document back: objects, arrays, strings (with the
// escapes the writer uses), integers, true, false, null. Anything else fails the parse.
struct Json {
    // Holds exactly one JSON kind, and the accessors below use its index: 0 null, 1 bool, 2
    // integer, 3 string, 4 array, 5 object.
    std::variant<std::nullptr_t, bool, long long, std::string, std::vector<Json>, std::map<std::string, Json>>
        value;
    // std::get throws if the value is not an object and at() throws if the key is absent, so a
    // document of the wrong shape ends the test with an exception.
    const Json& operator[](const std::string& key) const { return std::get<5>(value).at(key); }
    // Array element by position; a non-array value or an index past the end throws just as the
    // object lookup does.
    const Json& operator[](std::size_t i) const { return std::get<4>(value).at(i); }
    const std::string& str() const { return std::get<3>(value); }
    long long number() const { return std::get<2>(value); }
    // Counts array elements only; on an object or any other kind it throws rather than counting
    // members.
    std::size_t size() const { return std::get<4>(value).size(); }
};

// A recursive-descent parser over a string view: read() picks the kind from the first non-blank
// character and calls itself for members and elements, with at_ advancing as input is consumed.
class JsonReader {
  public:
    // Only a view is kept, so the text must outlive the reader; the tests pass a CliRun's out
    // member, which lives through the whole parse.
    explicit JsonReader(std::string_view text) : text_(text) {}
    // One value must fill the whole text; after it only blanks may follow.
    std::optional<Json> document() {
        Json json;
        if (!read(json)) {
            return std::nullopt;
        }
        blanks();
        // Trailing text fails the parse, so a second document or stray output after the first one
        // yields nullopt.
        return at_ == text_.size() ? std::optional(std::move(json)) : std::nullopt;
    }

  private:
    // Skips the four JSON whitespace characters; at_ never passes the end of the text.
    void blanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    // On a match it consumes the word and returns true; otherwise at_ stays put. substr clamps at
    // the end, so a word longer than the remaining text simply fails to match.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }
    // Expects at_ on the opening quote and appends the decoded characters to out. A missing
    // closing quote makes the final literal fail once the loop reaches the end.
    bool read_string(std::string& out) {
        if (!literal("\"")) {
            return false;
        }
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            // JSON forbids raw control characters inside strings, so a newline written unescaped
            // fails the parse.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last character of the text has no escape after it and fails.
            if (at_ >= text_.size()) {
                return false;
            }
            c = text_[at_++];
            if (c == 'u') {
                if (at_ + 4 > text_.size()) {
                    return false;
                }
                const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
                at_ += 4;
                if (code >= 0x80) {
                    return false;  // the writer escapes control characters only
                }
                out.push_back(static_cast<char>(code));
                continue;
            }
            // Both views line up by position: the escape letter found at index i in the first one
            // stands for the character at index i in the second, so n maps to a newline.
            const std::string_view escapes = "\"\\/bfnrt";
            const std::string_view meanings = "\"\\/\b\f\n\r\t";
            const std::size_t which = escapes.find(c);
            if (which == std::string_view::npos) {
                return false;
            }
            out.push_back(meanings[which]);
        }
        return literal("\"");
    }
    // On failure json may be left partly filled; every caller discards it then.
    bool read(Json& json) {
        blanks();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            std::map<std::string, Json> object;
            blanks();
            // An empty object is handled first because the loop below requires at least one key.
            if (literal("}")) {
                json.value = std::move(object);
                return true;
            }
            do {
                blanks();
                std::string key;
                Json member;
                // The comma operator skips the blanks before the colon and then tests for it. A
                // key that is not a string, a trailing comma before the brace included, fails
                // here.
                if (!read_string(key) || (blanks(), !literal(":")) || !read(member)) {
                    return false;
                }
                // With a repeated key, emplace keeps the first value and drops the later one.
                object.emplace(std::move(key), std::move(member));
                blanks();
            } while (literal(","));
            json.value = std::move(object);
            return literal("}");
        }
        if (c == '[') {
            ++at_;
            std::vector<Json> array;
            blanks();
            if (literal("]")) {
                json.value = std::move(array);
                return true;
            }
            // Same shape as the object loop: elements separated by commas, with a trailing comma
            // failing in the nested read.
            do {
                Json element;
                if (!read(element)) {
                    return false;
                }
                array.push_back(std::move(element));
                blanks();
            } while (literal(","));
            json.value = std::move(array);
            return literal("]");
        }
        if (c == '"') {
            std::string text;
            if (!read_string(text)) {
                return false;
            }
            json.value = std::move(text);
            return true;
        }
        // Each literal is tried in turn, and a failed one leaves at_ unchanged, so the order of
        // the three does not matter.
        if (literal("true") || literal("false") || literal("null")) {
            // true and false both end in e and null does not. The four characters before at_ are
            // "true" only for true; for false they are "alse", which yields false.
            json.value = text_[at_ - 1] == 'e'
                             ? std::variant<std::nullptr_t, bool, long long, std::string, std::vector<Json>,
                                            std::map<std::string, Json>>(text_.substr(at_ - 4, 4) == "true")
                             : nullptr;
            return true;
        }
        // Integers only: an optional minus and digits. A fraction or exponent stops the scan, and
        // the text after it then fails the caller's next check.
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        if (at_ == start) {
            return false;
        }
        // stoll reads the digits scanned; 12 becomes the long long 12 that number() returns.
        json.value = std::stoll(std::string(text_.substr(start, at_ - start)));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Standard output and standard error are kept apart here, so the JSON on out is parsed without the
// messages on err.
struct CliRun {
    int exit_code = -1;
    std::string out, err;
};

class CheckAndPrices : public ::testing::Test {
  protected:
    // The two simulators start once for the whole suite and are shared by every test. sim_ serves
    // offers with two gallery and two description pictures, bare_sim_ serves offers with none.
    static void SetUpTestSuite() {
        sim_ = std::make_unique<SimProcess>(
            std::vector<std::string>{"--gallery-pictures", "2", "--description-pictures", "2"});
        // Without pictures a package holds nothing that differs between runs but the order of its rows.
        bare_sim_ = std::make_unique<SimProcess>(
            std::vector<std::string>{"--gallery-pictures", "0", "--description-pictures", "0"});
    }
    // Releases both simulators after the last test of the suite.
    static void TearDownTestSuite() {
        sim_.reset();
        bare_sim_.reset();
    }

    // gtest builds a fresh fixture for each test, so every test gets its own work_ folder and run
    // directory.
    fs::path home() const { return work_.path() / "home"; }
    // The program runs with home() as its run directory and work_ as its working folder; wait()
    // comes first, so out and err hold the complete output.
    CliRun cli(const std::vector<std::string>& arguments) const {
        CliProcess process(home(), arguments, work_.path());
        CliRun run;
        run.exit_code = process.wait();
        run.out = process.out();
        run.err = process.err();
        return run;
    }
    // Generates `offers` offers of the sim into PACKAGE with these options (UTF-8 lines after the sim's
    // endpoints) and command-line words. A package of an earlier call under the same name is replaced.
    CliRun generate(const fs::path& package, int offers, const std::string& options,
                    const std::vector<std::string>& extra = {}, bool bare = false) const {
        // bare picks the picture-free simulator, whose packages differ between runs only in row
        // order.
        const SimProcess& sim = bare ? *bare_sim_ : *sim_;
        write_options(home(), sim, options);
        const fs::path list = work_.path() / "list.txt";
        // The offer list is fetched from the chosen simulator and written byte for byte to
        // list.txt, which generate then reads through --list.
        std::ofstream(list, std::ios::binary) << fetch_list(sim, offers);
        // Without --overwrite, a second generate into the same path would not replace the earlier
        // package.
        std::vector<std::string> words = {"generate", "--list",         list.string(),
                                          "--out",    package.string(), "--overwrite"};
        words.insert(words.end(), extra.begin(), extra.end());
        return cli(words);
    }

    static std::unique_ptr<SimProcess> sim_;
    static std::unique_ptr<SimProcess> bare_sim_;
    TempDir work_;
};

// Out-of-class definitions of the static members; they stay empty until SetUpTestSuite.
std::unique_ptr<SimProcess> CheckAndPrices::sim_;
std::unique_ptr<SimProcess> CheckAndPrices::bare_sim_;

// type=4 selects the listing assistant format and type=5 Taobao Assistant 5.x; the tests reach
// both formats only through this option.
const char* format_options(bool listing_assistant) {
    return listing_assistant ? "[SAVE]\ntype=4\n" : "[SAVE]\ntype=5\n";
}

TEST_F(CheckAndPrices, APackageWrittenByTheProgramChecksClean) {
    ASSERT_TRUE(sim_->running());
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing assistant" : "Taobao Assistant 5.x");
        // Each format writes to its own folder, so the pictures folder pack beside pack.csv starts
        // out with only that package's files.
        const fs::path package = work_.path() / (listing ? "la" : "tb") / "pack.csv";
        const CliRun made =
            generate(package, 12, std::string(format_options(listing)) + "[DL_PIC]\ndownload=真\n");
        ASSERT_EQ(made.exit_code, 0) << made.err;
        const CliRun check = cli({"check", package.string()});
        EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
        // Twelve offers give twelve rows, and a clean package has no problems and no leftover
        // files.
        EXPECT_EQ(check.out, "数据包检查：12 行，0 个问题，0 个多余文件\n");

        // Damaged on purpose: one main picture gone, a description picture emptied, a file left over.
        std::vector<fs::path> main_pictures, description_pictures;
        // Files directly in pack are taken as main pictures and files in its subfolders as
        // description pictures.
        for (const auto& entry : fs::recursive_directory_iterator(package.parent_path() / "pack")) {
            if (entry.is_regular_file()) {
                (entry.path().parent_path() == package.parent_path() / "pack" ? main_pictures
                                                                              : description_pictures)
                    .push_back(entry.path());
            }
        }
        ASSERT_FALSE(main_pictures.empty());
        ASSERT_FALSE(description_pictures.empty());
        // Three damages: one main picture deleted, one description picture truncated to zero
        // bytes, and an unreferenced file added.
        fs::remove(main_pictures.front());
        std::ofstream(description_pictures.front(), std::ios::binary | std::ios::trunc);
        std::ofstream(package.parent_path() / "pack" / "old.tbi") << "x";
        const CliRun damaged = cli({"check", package.string()});
        // Exit 1 means the package was read but has problems, as opposed to exit 2 for a file that
        // is not a package.
        EXPECT_EQ(damaged.exit_code, 1);
        EXPECT_EQ(count_lines_with(damaged.out, "：图片不存在：" + main_pictures.front().string()), 1)
            << damaged.out;
        EXPECT_EQ(count_lines_with(damaged.out, "：图片是空文件：" + description_pictures.front().string()),
                  1);
        // The leftover file is counted apart from the two problems.
        EXPECT_NE(damaged.out.find("数据包检查：12 行，2 个问题，1 个多余文件\n"), std::string::npos);

        const CliRun json = cli({"check", package.string(), "--json"});
        EXPECT_EQ(json.exit_code, 1);
        const auto document = JsonReader(json.out).document();
        ASSERT_TRUE(document) << json.out;
        EXPECT_EQ((*document)["status"].str(), "checked");
        EXPECT_EQ((*document)["format"].str(), listing ? "listing-assistant" : "taobao-assistant-5");
        EXPECT_EQ((*document)["rows"].number(), 12);
        EXPECT_EQ((*document)["unreferenced_files"].number(), 1);
        const Json& problems = (*document)["problems"];
        ASSERT_EQ(problems.size(), 2u);
        std::map<std::string, std::string> paths;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            paths[problems[i]["kind"].str()] = problems[i]["path"].str();
            EXPECT_GE(problems[i]["row"].number(), 1);
            EXPECT_EQ(problems[i]["line"].number(), problems[i]["row"].number() + 3);
            // An offer id is reported in the Taobao format and left empty in the listing format.
            EXPECT_EQ(problems[i]["offer_id"].str().empty(), listing);
        }
        EXPECT_EQ(paths["picture-missing"], main_pictures.front().string());
        EXPECT_EQ(paths["picture-empty"], description_pictures.front().string());
    }
}

// Exit 2 covers a file that is not a package, a missing file (status unreadable in JSON) and a
// check with no path at all.
TEST_F(CheckAndPrices, WhatIsNoPackageEndsWithTwo) {
    const fs::path text = work_.path() / "notes.csv";
    std::ofstream(text) << "title,price\r\n";
    const CliRun run = cli({"check", text.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("不是数据包文件"), std::string::npos) << run.err;
    const CliRun json = cli({"check", (work_.path() / "missing.csv").string(), "--json"});
    EXPECT_EQ(json.exit_code, 2);
    const auto document = JsonReader(json.out).document();
    ASSERT_TRUE(document) << json.out;
    EXPECT_EQ((*document)["status"].str(), "unreadable");
    EXPECT_EQ(cli({"check"}).exit_code, 2);
}

// The rows of a package, sorted (rows come in the order the offers finished).
std::vector<std::vector<std::string>> sorted_rows(const fs::path& package, bool listing) {
    // Rows come in the order the offers finished, so sorting lets two runs be compared row by row.
    auto rows = package_rows(read_bytes(package), listing);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Strips the first and last character when the field starts with a quote; the closing quote is not
// checked. For example "abc" in quotes becomes abc.
std::string unquote(const std::string& field) {
    return field.size() >= 2 && field.front() == '"' ? field.substr(1, field.size() - 2) : field;
}
// The library's rule functions work on GBK bytes, so the test converts into GBK and back around
// each call.
std::string gbk(const std::string& utf8) {
    return common::utf8_to_gbk(utf8);
}

TEST_F(CheckAndPrices, WithTheRuleOffPackagesAreByteIdentical) {
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing assistant" : "Taobao Assistant 5.x");
        const std::string format = format_options(listing);
        const fs::path plain = work_.path() / "plain.csv";
        const fs::path off = work_.path() / "off.csv";
        // Pictures are turned off so that rows of two runs can only differ in order.
        const std::string no_pictures = "[DL_PIC]\ndownload=假\n";
        // The last argument selects bare_sim_, the simulator whose offers carry no pictures.
        CliRun run = generate(plain, 20, format + no_pictures, {}, true);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(count_lines_with(run.out, "价格调整"), 0);
        // Every rule off, each with values that would change every row: the price rule, its bands and the
        // title rules (whose word files are then neither read nor created).
        run = generate(off, 20,
                       format + no_pictures +
                           "[PRICE]\nadjust=假\nfactor=3\nadd=1\nround=3\nbands=0-:2:0\n"
                           "[TITLE]\nrules=假\nprefix=【新】\nsuffix=包邮\nmax_bytes=6\n",
                       {}, true);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(count_lines_with(run.out, "价格调整"), 0);
        EXPECT_EQ(count_lines_with(run.out, "标题规则"), 0);
        // The banned words file is never created while the title rules are off.
        EXPECT_FALSE(fs::exists(home() / "options" / "banned_words.txt"));
        const std::string a = read_bytes(plain), b = read_bytes(off);
        // Equal sizes are a first cheap sign that the same rows were written.
        EXPECT_EQ(a.size(), b.size());
        const auto rows_a = sorted_rows(plain, listing), rows_b = sorted_rows(off, listing);
        ASSERT_EQ(rows_a.size(), 20u);
        ASSERT_EQ(rows_a.size(), rows_b.size());
        for (std::size_t i = 0; i < rows_a.size(); ++i) {
            for (std::size_t column = 0; column < rows_a[i].size(); ++column) {
                EXPECT_EQ(rows_a[i][column], rows_b[i][column]) << "row " << i << " column " << column + 1;
            }
        }
        // The writer's header, then the same rows byte for byte: the files differ at most in row order.
        std::string header = generation::package_file_bytes(
            listing ? settings::PackageFormat::ListingAssistant : settings::PackageFormat::TaobaoAssistant5,
            "");
        // Only the header part of the empty package is compared, so its trailing closing character
        // is cut off before the comparison.
        header.resize(header.size() - (listing ? 2 : 0));  // without the closing zero character
        ASSERT_EQ(a.substr(0, header.size()), header);
        ASSERT_EQ(b.substr(0, header.size()), header);
        std::multiset<std::string> lines_a, lines_b;
        for (const auto& [text, lines] : {std::pair{&a, &lines_a}, std::pair{&b, &lines_b}}) {
            // The listing format uses two bytes per character, so its row end is \r\0\n\0 rather
            // than \r\n.
            const std::string row_end = listing ? std::string("\r\0\n\0", 4) : "\r\n";
            // The text after the header is split at each row end; the last piece runs to the end
            // of the file.
            for (std::size_t at = header.size(); at < text->size();) {
                // find returns npos when no row end is left; min turns that into the text's end.
                const std::size_t end = std::min(text->find(row_end, at), text->size());
                lines->insert(text->substr(at, end - at));
                at = end + row_end.size();
            }
        }
        EXPECT_EQ(lines_a.size(), listing ? 21u : 20u);  // the closing zero character after the last row
        // The multisets compare the lines regardless of order, matching rows that were written in
        // a different order.
        EXPECT_TRUE(lines_a == lines_b);
    }
}

TEST_F(CheckAndPrices, TheRuleChangesEveryPriceAndNothingElse) {
    using settings::PriceRounding;
    struct Case {
        const char* options;
        std::vector<std::string> words;
        settings::PriceRule rule;
        const char* log;
    };
    // A rule stores amounts scaled by 10000: factor 1.5 is 15000 and add -1 is -10000. Round 1, 2
    // and 3 map to Cents, WholeYuan and EndInNine.
    const Case cases[] = {
        {"[PRICE]\nadjust=真\nfactor=1.5\nadd=-1\nround=1\n",
         {},
         {true, 15000, -10000, PriceRounding::Cents},
         "价格调整：乘以 1.50，再加 -1.00 元，保留两位小数"},
        {"[PRICE]\nadjust=真\nfactor=1\nadd=0.5\nround=3\n",
         {},
         {true, 10000, 5000, PriceRounding::EndInNine},
         "价格调整：乘以 1.00，再加 0.50 元，尾数改为 .9"},
        {"[PRICE]\nadjust=假\nround=2\n",
         {"--price-factor", "2", "--price-add", "0.3"},
         {true, 20000, 3000, PriceRounding::WholeYuan},
         "价格调整：乘以 2.00，再加 0.30 元，取整到元"},
        {"[PRICE]\nadjust=真\nfactor=1\nadd=-100000\n",
         {},
         {true, 10000, -1000000000, PriceRounding::Cents},
         "价格调整：乘以 1.00，再加 -100000.00 元，保留两位小数"},  // every price at the 0.01 floor
    };
    for (const bool listing : {false, true}) {
        const std::string format = std::string(format_options(listing)) + "[DL_PIC]\ndownload=假\n";
        const fs::path plain = work_.path() / "plain.csv";
        // The baseline package, made without a price rule, is reused for every case of this
        // format.
        ASSERT_EQ(generate(plain, 20, format, {}, true).exit_code, 0);
        const auto before = sorted_rows(plain, listing);
        ASSERT_EQ(before.size(), 20u);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(listing ? "listing assistant " : "Taobao Assistant ") + c.options);
            const fs::path priced = work_.path() / "priced.csv";
            // The third case saves adjust off, yet its command-line factor and addend switch the
            // rule on, and round=2 still comes from the file.
            const CliRun run = generate(priced, 20, format + c.options, c.words, true);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(count_lines_with(run.out, c.log), 1) << run.out.substr(0, 400);
            auto after = package_rows(read_bytes(priced), listing);
            ASSERT_EQ(after.size(), before.size());
            // Rows match by everything but their prices: the subject and the quantities.
            int changed = 0;
            int sku_prices = 0;
            for (const auto& row : after) {
                // The price columns cannot identify a row because the rule changes them; Taobao
                // matches on columns 0 and 9, listing on columns 1 and 14.
                const auto same = std::find_if(before.begin(), before.end(), [&](const auto& old) {
                    return old[listing ? 1 : 0] == row[listing ? 1 : 0] &&
                           old[listing ? 14 : 9] == row[listing ? 14 : 9];
                });
                ASSERT_NE(same, before.end());
                for (std::size_t column = 0; column < row.size(); ++column) {
                    const std::string& was = (*same)[column];
                    std::string expected = was;
                    // Taobao keeps the price in column 7 and listing keeps its price ranges in
                    // column 16. Every other column must stay equal, except the two listing
                    // columns checked below.
                    if (!listing && column == 7) {
                        expected = common::gbk_to_utf8(settings::adjust_price_text(c.rule, gbk(was)));
                    } else if (listing && column == 16) {
                        expected = common::gbk_to_utf8(generation::adjust_price_ranges(c.rule, gbk(was)));
                    } else if (listing && (column == 9 || column == 11)) {
                        continue;  // checked below
                    }
                    EXPECT_EQ(row[column], expected) << "column " << column + 1;
                    // Counts changed cells, so the test fails if the rule changed nothing at all.
                    changed += row[column] != was ? 1 : 0;
                }
                if (listing) {
                    // Every SKU's "price" and "retailPrice", and the ranges and retail price in features.
                    // The structured texts keep their quotes doubled inside the quoted field.
                    const std::string sku = unquote(row[11]);
                    // The key is matched with its quotes doubled, as it appears inside the quoted
                    // CSV field.
                    const std::string key = "\"\"price\"\":";
                    int prices = 0;
                    for (std::size_t at = sku.find(key); at != std::string::npos;
                         at = sku.find(key, at + 1)) {
                        // The value runs from the colon to the next comma after the key.
                        const std::string value =
                            sku.substr(at + key.size(), sku.find(',', at) - at - key.size());
                        // A price is either 0.0000 or a number with exactly two decimals, whatever
                        // the rounding.
                        EXPECT_TRUE(value == "0.0000" || value.find('.') == value.size() - 3) << value;
                        // Only the fourth case, with addend -1000000000, falls below -100000;
                        // there every price is either 0.0000 or the 0.01 floor.
                        if (c.rule.addend < -100000) {
                            EXPECT_TRUE(value == "0.0000" || value == "0.01") << value;
                        }
                        ++prices;
                    }
                    sku_prices += prices;
                    // The features text in column 9 must carry the adjusted ranges of column 16
                    // under the key 4341.
                    EXPECT_NE(unquote(row[9]).find("\"\"4341\"\":\"\"" + row[16] + "\"\""), std::string::npos)
                        << row[9];
                    EXPECT_EQ(unquote(row[11]), common::gbk_to_utf8(generation::adjust_sku_array(
                                                    c.rule, gbk(unquote((*same)[11])))));
                }
            }
            // At least one cell in this case changed price.
            EXPECT_GT(changed, 0);
            if (listing) {
                EXPECT_GT(sku_prices, 0) << "the sim's offers carry SKUs of one and two levels";
            }
        }
    }
}

// The title rules over both formats: every title goes through the replacements, the banned words, the
// prefix and the cut, the description loses the banned words of its text, and nothing else changes.
TEST_F(CheckAndPrices, TheTitleRulesChangeTitlesAndDescriptionTextOnly) {
    // The program reads the word files as GBK, so the UTF-8 text is converted before writing.
    const auto write_gbk = [](const fs::path& path, const std::string& utf8) {
        std::ofstream(path, std::ios::binary) << gbk(utf8);
    };
    settings::TitleRule rule;
    rule.enabled = true;
    rule.prefix = gbk("【包邮】");
    // The limit counts GBK bytes, not characters.
    rule.max_bytes = 20;
    rule.replacements = {{gbk("现货"), ""}, {gbk("批发"), gbk("零售")}};
    rule.banned_words = {gbk("厂家直销"), gbk("高档"), gbk("爆款"), gbk("品质保证")};
    // The banned word list is built once and serves both the expected titles and the expected
    // descriptions.
    const settings::BannedWords banned(rule.banned_words);
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing assistant" : "Taobao Assistant 5.x");
        const std::string format = std::string(format_options(listing)) + "[DL_PIC]\ndownload=假\n";
        const fs::path plain = work_.path() / "plain.csv";
        ASSERT_EQ(generate(plain, 20, format, {}, true).exit_code, 0);
        const auto before = sorted_rows(plain, listing);

        fs::create_directories(home() / "options");
        // One rule per line in the form old=>new, where an empty right side deletes the word; the
        // line starting with # is not a rule, since the log below counts 2 replacements.
        write_gbk(home() / "options" / "title_replace.txt", "# 供货商的词\r\n现货=>\r\n批发=>零售\r\n");
        write_gbk(home() / "options" / "banned_words.txt", "厂家直销\r\n高档\r\n爆款\r\n品质保证\r\n");
        const fs::path titled = work_.path() / "titled.csv";
        const CliRun run =
            generate(titled, 20, format + "[TITLE]\nrules=真\nprefix=【包邮】\nmax_bytes=20\n", {}, true);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // The log line reports 2 replacements, 4 banned words and the 20-byte limit read from the
        // files and options.
        EXPECT_EQ(count_lines_with(run.out, "标题规则：替换 2 条，违禁词 4 个，最长 20 字节"), 1) << run.out;
        const auto after = package_rows(read_bytes(titled), listing);
        ASSERT_EQ(after.size(), before.size());
        // Titles and descriptions sit in different columns per format: 0 and 20 for Taobao, 1 and
        // 7 for listing.
        const std::size_t subject = listing ? 1 : 0;
        const std::size_t description = listing ? 7 : 20;
        // Rows match by every other column.
        const auto others = [&](std::vector<std::string> row) {
            row[subject].clear();
            row[description].clear();
            return row;
        };
        int titles_changed = 0, descriptions_changed = 0;
        for (const auto& row : after) {
            const auto same = std::find_if(before.begin(), before.end(),
                                           [&](const auto& old) { return others(old) == others(row); });
            ASSERT_NE(same, before.end()) << row[subject];
            const std::string title = unquote(row[subject]);
            EXPECT_EQ(title, common::gbk_to_utf8(
                                 settings::apply_title_rule(rule, banned, gbk(unquote((*same)[subject])))));
            // The cut keeps each title at or under 20 GBK bytes, the prefix included.
            EXPECT_LE(gbk(title).size(), 20u);
            // rfind starting at position 0 checks that the title begins with the prefix.
            EXPECT_EQ(title.rfind("【包邮】", 0), 0u) << title;
            EXPECT_EQ(unquote(row[description]), common::gbk_to_utf8(settings::remove_banned_from_markup(
                                                     banned, gbk(unquote((*same)[description])))));
            EXPECT_EQ(row[description].find("厂家直销"), std::string::npos);
            titles_changed += row[subject] != (*same)[subject] ? 1 : 0;
            descriptions_changed += row[description] != (*same)[description] ? 1 : 0;
        }
        // Every title changes, since every title gains the prefix.
        EXPECT_EQ(titles_changed, 20);
        EXPECT_EQ(descriptions_changed, 20) << "every description of the sim says 厂家直销";

        // The check with the run directory's list: the package made with the rules passes, the one made
        // without them has the banned word in every description.
        const CliRun clean = cli({"--home", home().string(), "check", titled.string()});
        EXPECT_EQ(clean.exit_code, 0) << clean.out;
        const CliRun flagged = cli({"--home", home().string(), "check", plain.string(), "--json"});
        EXPECT_EQ(flagged.exit_code, 1);
        EXPECT_EQ(count_lines_with(flagged.out, "描述含有违禁词"), 20) << flagged.out.substr(0, 2000);
        // In the JSON output each problem line naming a banned word is of kind banned-word.
        EXPECT_EQ(count_lines_with(flagged.out, "\"kind\": \"banned-word\""),
                  count_lines_with(flagged.out, "违禁词"));
        // The word files are removed so the next format's baseline run starts without them.
        fs::remove(home() / "options" / "title_replace.txt");
        fs::remove(home() / "options" / "banned_words.txt");
    }
}

// A value of an active rule that does not read stops the run before anything is fetched or written: exit
// 2 and a message naming the key and the value. The command line's factor replaces a bad saved one.
TEST_F(CheckAndPrices, ASettingThatDoesNotReadStopsTheRunBeforeItsFirstRequest) {
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"[PRICE]\nadjust=真\nfactor=1,3\n", "价格调整设置有误：factor=1,3"},
        {"[PRICE]\nadjust=真\nfactor=1.30 ; 乘以\n", "价格调整设置有误：factor=1.30 ; 乘以"},
        {"[PRICE]\nadjust=真\nadd=-0.5元\n", "价格调整设置有误：add=-0.5元"},
        {"[PRICE]\nadjust=真\nround=0\n", "价格调整设置有误：round=0"},
        {"[PRICE]\nadjust=真\nbands=0-50:1.5:0;40-:1.2:0\n", "价格调整设置有误：bands=0-50:1.5:0;40-:1.2:0"},
        {"[TITLE]\nrules=真\nmax_bytes=sixty\n", "标题规则设置有误：max_bytes=sixty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The package folder is the same for every case, so a later case would notice anything an
        // earlier one had created.
        const fs::path package = work_.path() / "stopped" / "pack.csv";
        const CliRun run = generate(package, 3, c.options, {}, true);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A run stopped by a bad value creates neither the package nor its pictures folder.
        EXPECT_FALSE(fs::exists(package.parent_path() / "pack")) << "nothing is created";
        EXPECT_FALSE(fs::exists(package));
    }
    // factor=1,3 and bands=x are both bad values, yet with --price-factor 2 the run succeeds with
    // factor 2.00 and add 0.00.
    const fs::path package = work_.path() / "overridden.csv";
    const CliRun overridden =
        generate(package, 3, "[PRICE]\nadjust=真\nfactor=1,3\nbands=x\n", {"--price-factor", "2"}, true);
    EXPECT_EQ(overridden.exit_code, 0) << overridden.err;
    EXPECT_EQ(count_lines_with(overridden.out, "价格调整：乘以 2.00，再加 0.00 元"), 1) << overridden.out;
    EXPECT_EQ(cli({"generate", "--list", "x", "--out", "y", "--price-factor", "101"}).exit_code, 2);
}

TEST_F(CheckAndPrices, PricesTakeTheirBands) {
    const fs::path plain = work_.path() / "plain.csv";
    const std::string format = std::string(format_options(false)) + "[DL_PIC]\ndownload=假\n";
    ASSERT_EQ(generate(plain, 20, format, {}, true).exit_code, 0);
    const auto before = sorted_rows(plain, false);
    const fs::path banded = work_.path() / "banded.csv";
    // Prices from 100 to 150 fall in no band and stay as they were; the last band has no upper
    // end.
    const CliRun run = generate(
        banded, 20, format + "[PRICE]\nadjust=真\nbands=0-50:1.5:0;50-100:1.3:0;150-:1.2:-1\n", {}, true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_lines_with(run.out,
                               "价格调整：按价格区间 0.00-50.00 乘以 1.50 再加 0.00 元；50.00-100.00 乘以 "
                               "1.30 再加 0.00 元；150.00- 乘以 1.20 再加 -1.00 元，保留两位小数"),
              1)
        << run.out;
    const auto after = package_rows(read_bytes(banded), false);
    int in_gap = 0;
    for (const auto& row : after) {
        const auto same = std::find_if(before.begin(), before.end(), [&](const auto& old) {
            // Columns 0, 9 and 36 identify a row; column 7, the price, is the one the bands
            // change.
            return old[0] == row[0] && old[9] == row[9] && old[36] == row[36];
        });
        ASSERT_NE(same, before.end());
        const double was = std::stod((*same)[7]);
        // The band is chosen from the old price: 40 is under 50, so it is multiplied by 1.5 to
        // 60.00; 120 falls in the gap and stays as it is; 200 becomes 200 × 1.2 − 1 = 239.00.
        const std::string expected =
            was < 50    ? *settings::adjusted_price({true, 15000, 0}, gbk((*same)[7]))
            : was < 100 ? *settings::adjusted_price({true, 13000, 0}, gbk((*same)[7]))
            : was < 150 ? (*same)[7]
                        : *settings::adjusted_price({true, 12000, -10000}, gbk((*same)[7]));
        in_gap += was >= 100 && was < 150 ? 1 : 0;
        EXPECT_EQ(row[7], expected) << "was " << (*same)[7];
    }
    // At least one price must fall in the gap, or the rule for unbanded prices would go untested.
    EXPECT_GT(in_gap, 0) << "some of the sim's prices lie between the bands";
}

}  // namespace
}  // namespace quorvane::testing

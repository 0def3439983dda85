/*
 * Reads a package file back into numbered rows of GBK fields, plus notes on its header and, for
 * the listing assistant, its closing zero character. read_package picks the format from the first
 * bytes and hands the whole file to that format's reader. Each reader splits off three header
 * lines and compares them with the writer's header text. It then cuts the rest into raw rows with
 * RowSplitter, and package_rows decodes each field and numbers the rows. The Taobao reader keeps
 * the bytes as they are; the listing reader first builds UTF-16 text, then converts each field to
 * GBK.
 */
#include "package/package_reader.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "generation/package_writer.h"

namespace quorvane::package {

namespace {

using settings::PackageFormat;

// Only a prefix test; the rest of the header is compared line by line later, against the writer's
// header.
constexpr std::string_view kTaobaoStart = "version 1.00";

// One row as split, before its fields are decoded.
template <class Char>
struct RawRow {
    // The file line where the row starts, header lines included; fields may span further lines
    // inside quotes.
    int line = 0;
    std::vector<std::basic_string<Char>> fields;
    bool quote_error = false;
    bool cut = false;
};

// Splits on the pair CR LF alone, so a lone CR or LF stays inside a field. It holds a view, so the
// text must outlive the splitter.
template <class Char>
class RowSplitter {
  public:
    RowSplitter(std::basic_string_view<Char> text, Char separator) : text_(text), separator_(separator) {}

    // Every pass consumes at least one character, so the loop ends; text that ends with CR LF
    // gives no extra empty row.
    std::vector<RawRow<Char>> split(int first_line) {
        std::vector<RawRow<Char>> rows;
        int line = first_line;
        std::size_t pos = 0;
        while (pos < text_.size()) {
            const std::size_t start = pos;
            RawRow<Char> row;
            row.line = line;
            const bool ended = read_row(pos, row);
            if (row.quote_error) {
                // The row ends with its first line; its fields are not to be trusted.
                row.fields.clear();
                // The scan restarts at the row's start and skips to the first CR LF, even one
                // inside the broken quote. Example: `"a,b` CR LF `c,d` CR LF gives one error row,
                // then "c" and "d" as the next row.
                const std::size_t end = find_row_end(start);
                pos = end == npos ? text_.size() : end + 2;
                row.cut = end == npos;
            } else {
                row.cut = !ended;
            }
            // CR LF pairs inside quoted fields count too. A row whose quoted field holds one line
            // break moves the next row's line on by 2.
            line += count_row_ends(start, pos);
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    static constexpr std::size_t npos = std::basic_string_view<Char>::npos;
    static constexpr Char kQuote = Char('"');

    // Needs both characters inside the text, so a CR as the last character is no row end.
    bool row_end_at(std::size_t at) const {
        return at + 1 < text_.size() && text_[at] == Char('\r') && text_[at + 1] == Char('\n');
    }
    std::size_t find_row_end(std::size_t from) const {
        for (std::size_t at = text_.find(Char('\r'), from); at != npos; at = text_.find(Char('\r'), at + 1)) {
            if (row_end_at(at)) {
                return at;
            }
        }
        return npos;
    }
    // Counts only pairs lying wholly within [from, to).
    int count_row_ends(std::size_t from, std::size_t to) const {
        int count = 0;
        for (std::size_t at = from; at + 1 < to; ++at) {
            count += row_end_at(at) ? 1 : 0;
        }
        return count;
    }

    // Reads the fields from `pos` to the row's end; true when a row end (CR LF) closed it, false when the
    // text ended first or a quoting error stopped it (row.quote_error).
    bool read_row(std::size_t& pos, RawRow<Char>& row) {
        for (;;) {
            std::basic_string<Char> field;
            // A quoted field runs to the first quote that is not doubled.
            if (pos < text_.size() && text_[pos] == kQuote) {
                ++pos;
                for (;;) {
                    const std::size_t quote = text_.find(kQuote, pos);
                    if (quote == npos) {
                        row.quote_error = true;
                        return false;
                    }
                    field.append(text_.substr(pos, quote - pos));
                    // A doubled quote is one literal quote: `"a""b"` reads as a"b.
                    if (quote + 1 < text_.size() && text_[quote + 1] == kQuote) {
                        field.push_back(kQuote);
                        pos = quote + 2;
                        continue;
                    }
                    pos = quote + 1;
                    break;
                }
                // After the closing quote only a separator, a row end or the text's end may
                // follow: `"a"b` is an error.
                if (pos < text_.size() && text_[pos] != separator_ && !row_end_at(pos)) {
                    row.quote_error = true;
                    return false;
                }
            } else {
                const std::size_t begin = pos;
                while (pos < text_.size() && text_[pos] != separator_ && !row_end_at(pos)) {
                    // A quote anywhere in an unquoted field is an error; it is not kept as text.
                    if (text_[pos] == kQuote) {
                        row.quote_error = true;
                        return false;
                    }
                    ++pos;
                }
                field.assign(text_.substr(begin, pos - begin));
            }
            row.fields.push_back(std::move(field));
            // The text ended right after a field, so the row counts as cut even when that field is
            // complete.
            if (pos >= text_.size()) {
                return false;
            }
            // A trailing separator yields one more, empty field on the next pass: "a," gives "a"
            // and "".
            if (text_[pos] == separator_) {
                ++pos;
                continue;
            }
            // Both branches stop only at a separator, a row end or the text's end, so here pos is
            // at CR LF.
            pos += 2;  // CR LF
            return true;
        }
    }

    std::basic_string_view<Char> text_;
    Char separator_;
};

// The first three lines of `text`, each ending in `line_end`; the offset just past the third (or the
// text's size when it has fewer).
template <class Char>
std::vector<std::basic_string_view<Char>> header_lines(std::basic_string_view<Char> text,
                                                       std::basic_string_view<Char> line_end,
                                                       std::size_t& data_start) {
    std::vector<std::basic_string_view<Char>> lines;
    std::size_t pos = 0;
    while (lines.size() < 3) {
        const std::size_t end = text.find(line_end, pos);
        if (end == std::basic_string_view<Char>::npos) {
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + line_end.size();
    }
    // With fewer than three line ends the data start is the text's end, so no rows are read at
    // all.
    data_start = lines.size() == 3 ? pos : text.size();
    return lines;
}

template <class Char>
std::vector<int> compare_header(const std::vector<std::basic_string_view<Char>>& actual,
                                std::basic_string_view<Char> expected_text,
                                std::basic_string_view<Char> line_end) {
    std::size_t ignored = 0;
    // The expected header is split the same way, so both sides are compared without their line
    // ends.
    const auto expected = header_lines(expected_text, line_end, ignored);
    std::vector<int> wrong;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i >= actual.size() || actual[i] != expected[i]) {
            wrong.push_back(static_cast<int>(i) + 1);
        }
    }
    return wrong;
}

// A high unit D800–DBFF must be followed by a low unit DC00–DFFF, and a low unit may not stand
// alone. D83D DE00 passes; D83D at the end fails.
bool surrogates_paired(std::u16string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at + 1 >= text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) {
                return false;
            }
            ++at;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// The split rows as PackageRows. `decode(field, decodes)` gives a field's GBK text and sets `decodes` to
// whether its bytes decode in the file's encoding.
template <class Char, class Decode>
std::vector<PackageRow> package_rows(std::vector<RawRow<Char>> raw_rows, Decode decode) {
    std::vector<PackageRow> rows;
    rows.reserve(raw_rows.size());
    for (RawRow<Char>& raw : raw_rows) {
        PackageRow row;
        // Numbers count every raw row, quoting-error and blank rows included, so they follow the
        // file's order.
        row.number = static_cast<int>(rows.size()) + 1;
        row.line = raw.line;
        row.quote_error = raw.quote_error;
        row.cut = raw.cut;
        // Rows with a quoting error have no fields, so they never list undecodable columns.
        for (std::size_t i = 0; i < raw.fields.size(); ++i) {
            bool decodes = true;
            row.fields.push_back(decode(raw.fields[i], decodes));
            if (!decodes) {
                row.undecodable_columns.push_back(i + 1);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

PackageContent read_taobao_assistant(std::string_view bytes) {
    PackageContent content;
    content.format = PackageFormat::TaobaoAssistant5;
    std::size_t data_start = 0;
    const auto lines = header_lines(bytes, std::string_view("\r\n"), data_start);
    const std::string expected = generation::package_header_text(content.format);
    content.wrong_header_lines = compare_header(lines, std::string_view(expected), std::string_view("\r\n"));
    RowSplitter<char> splitter(bytes.substr(data_start), ',');
    content.rows = package_rows(splitter.split(static_cast<int>(lines.size()) + 1),
                                [](std::string& field, bool& decodes) {
                                    // The bytes are kept unchanged; the check only marks the
                                    // column.
                                    decodes = common::is_well_formed_gbk(field);
                                    return std::move(field);
                                });
    return content;
}

PackageContent read_listing_assistant(std::string_view bytes) {
    PackageContent content;
    content.format = PackageFormat::ListingAssistant;
    // Reached only after detect_package_format saw FF FE, so two bytes are there.
    std::string_view body = bytes.substr(2);  // after FF FE
    const bool odd = body.size() % 2 != 0;    // half a character at the end
    if (odd) {
        body.remove_suffix(1);
    }
    std::u16string text(body.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Little-endian: the bytes 41 00 give 0x0041.
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * i]) |
                                        (static_cast<unsigned char>(body[2 * i + 1]) << 8));
    }
    // The text ends with one zero character.
    const std::size_t zero = text.find(u'\0');
    // The first zero ends the text. Any character after it, or a dropped odd byte, sets
    // bytes_after_end.
    if (zero == std::u16string::npos) {
        content.end_missing = true;
    } else {
        content.bytes_after_end = odd || zero + 1 != text.size();
        text.resize(zero);
    }
    const std::u16string_view view(text);
    std::size_t data_start = 0;
    // Header lines in this format end at LF alone, while rows still end at CR LF. The expected
    // header is converted to UTF-16 so both sides compare in the same units.
    const auto lines = header_lines(view, std::u16string_view(u"\n"), data_start);
    const std::u16string expected =
        common::gbk_to_utf16(generation::package_header_text(PackageFormat::ListingAssistant));
    content.wrong_header_lines =
        compare_header(lines, std::u16string_view(expected), std::u16string_view(u"\n"));
    RowSplitter<char16_t> splitter(view.substr(data_start), u'\t');
    content.rows = package_rows(splitter.split(static_cast<int>(lines.size()) + 1),
                                [](const std::u16string& field, bool& decodes) {
                                    // An unpaired surrogate only marks the column; the field is
                                    // still converted and kept.
                                    decodes = surrogates_paired(field);
                                    return common::utf16_to_gbk(field);
                                });
    return content;
}

}  // namespace

// The two prefixes cannot overlap; an empty or shorter input matches neither and gives nothing.
std::optional<settings::PackageFormat> detect_package_format(std::string_view first_bytes) {
    if (first_bytes.starts_with("\xFF\xFE")) {
        return PackageFormat::ListingAssistant;
    }
    if (first_bytes.starts_with(kTaobaoStart)) {
        return PackageFormat::TaobaoAssistant5;
    }
    return std::nullopt;
}

std::optional<PackageContent> read_package(std::string_view bytes) {
    const auto format = detect_package_format(bytes);
    if (!format) {
        return std::nullopt;
    }
    return *format == PackageFormat::ListingAssistant ? read_listing_assistant(bytes)
                                                      : read_taobao_assistant(bytes);
}

}  // namespace quorvane::package

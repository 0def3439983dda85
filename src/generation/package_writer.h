// The package file: one row per offer in the layout of the package format, kept in the run journal while
// the workers run, then written once with the format's fixed header.
//
// Inside the package text "|*|" stands for one double quote: quoted fields are written "|*|" value "|*|"
// without escaping (values that may hold quotes already carry them doubled), and write_package turns
// every marker into a quote.
#pragma once

#include <string>
#include <string_view>

#include "common/files.h"
#include "generation/offer_record.h"
#include "settings/options.h"
#include "settings/price_rule.h"
#include "settings/title_rule.h"

namespace quorvane::generation {

// The quote marker of the package text.
inline constexpr std::string_view kQuoteMarker = "|*|";

// The columns a reader of a package looks for (0-based), and the count of a row's fields.
struct PackageColumns {
    std::size_t count;
    std::size_t subject;
    std::size_t picture;      // the picture field: "name:1:k:|;" per main picture
    std::size_t description;  // local pictures appear in it as "file://" addresses
    bool has_offer_id;        // the listing assistant's file carries no offer id (its column 1 is "0")
    std::size_t offer_id;
    // The price: Taobao Assistant 5.x's price column, the listing assistant's price ranges
    // ("lower,,price;" entries).
    std::size_t price;
};
PackageColumns package_columns(settings::PackageFormat format);

// The format's fixed header as GBK text: three lines ending in CR LF (Taobao Assistant 5.x) or LF
// (listing assistant, whose file holds them in UTF-16LE after FF FE).
std::string package_header_text(settings::PackageFormat format);

// The extension of the format's main picture files (".tbi" or ".ali").
std::string_view main_picture_extension(settings::PackageFormat format);

// One package row of the record in the format's column layout (25 tab-separated fields for the listing
// assistant, 48 comma-separated ones for Taobao Assistant 5.x), ending in CR LF.
std::string package_row(settings::PackageFormat format, const OfferRecord& record);
// The same row with the price rule applied to the record's prices first (price_adjustment.h); with the
// rule off it is package_row(format, record), byte for byte.
std::string package_row(settings::PackageFormat format, const OfferRecord& record,
                        const settings::PriceRule& rule);

// The listing rules a run applies to every row: the price rule and the title rules, the banned words
// prepared once for the run.
struct ListingRules {
    settings::PriceRule price;
    settings::TitleRule title;
    settings::BannedWords banned;  // of `title`, when its rules are on

    ListingRules() = default;
    ListingRules(settings::PriceRule price_rule, settings::TitleRule title_rule);
};

// The row with both rules applied: the prices (as above), the title (settings::apply_title_rule) and the
// banned words taken out of the description's text. With both rules off it is package_row(format,
// record), byte for byte. `too_large_prices`, when given, is set to the count of prices left as they were
// because their result would pass 100,000,000 yuan.
std::string package_row(settings::PackageFormat format, const OfferRecord& record, const ListingRules& rules,
                        int* too_large_prices = nullptr);

// Appends package_row to `package_text`. The caller holds the run's lock.
void append_row(std::string& package_text, settings::PackageFormat format, const OfferRecord& record);

// The whole file: the format's fixed header, then the package text with every "|*|" turned into a double
// quote. Listing assistant: FF FE, the header lines (each ending in LF) and the text in UTF-16LE, then two
// zero bytes. Taobao Assistant 5.x: GBK, the three header lines ending in CR LF, then the text.
std::string package_file_bytes(settings::PackageFormat format, std::string_view package_text);

// Writes package_file_bytes to `path` (GBK), replacing any file there atomically; false when it cannot be
// written (no folder is created, an old file stays as it was).
bool write_package(std::string_view path, settings::PackageFormat format, std::string_view package_text);

// write_package piece by piece, for a package too large to hold in memory: the header goes first, then
// each piece of the package text as it is added, and finish() puts the file in place. The file's bytes are
// those of write_package over the pieces' concatenation as long as each piece ends at a character
// boundary (a row ends in CR LF, so whole rows always do). Destroyed without a successful finish(), it
// leaves any old file as it was.
class PackageStreamWriter {
  public:
    PackageStreamWriter(std::string_view path, settings::PackageFormat format);
    bool add(std::string_view package_text);
    bool finish();

  private:
    common::AtomicFileWriter file_;
    settings::PackageFormat format_;
};

}  // namespace quorvane::generation

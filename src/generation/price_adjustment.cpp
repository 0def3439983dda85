/*
 * Rewrites the price substrings inside an offer record's package texts under a price rule and
 * leaves every other byte as it was. Each adjuster walks its text with plain byte searches for
 * fixed ASCII markers and copies the untouched spans. Only each price span goes to
 * settings::adjust_price_text, which also counts refused prices through `too_large`.
 * apply_price_rule picks the adjusters by package format. The log helpers build the run's one-line
 * summaries of the price and title rules.
 */
#include "generation/price_adjustment.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "generation/run_reporter.h"
#include "settings/option_choices.h"

namespace quorvane::generation {

// Every marker searched for below starts with an ASCII byte below 0x40, which is never the second byte
// of a GBK character, so a plain byte search finds only whole-character matches.
namespace {

constexpr std::string_view kDoubled = "\"\"";

// The text with the value between `from` and `to` (byte positions) replaced by its adjusted form.
void adjust_span(const settings::PriceRule& rule, std::string& out, std::string_view text, std::size_t from,
                 std::size_t to, int* too_large) {
    // Callers pass `to` >= `from`. The adjusted price may be longer or shorter than the span, so
    // callers build a fresh output string instead of editing the text in place.
    out += settings::adjust_price_text(rule, text.substr(from, to - from), too_large);
}

// features: "{...,""4341"":""RANGES"",""1459"":""UNIT"",""8021"":""RETAIL""}". The ranges are the
// record's own price_ranges text, repeated; the retail price closes the text.
std::string adjust_features(const settings::PriceRule& rule, std::string_view features,
                            std::string_view ranges, int* too_large) {
    std::string text(features);
    const std::string range_key =
        std::string(kDoubled) + "4341" + std::string(kDoubled) + ":" + std::string(kDoubled);
    // The search is for the key, the record's own ranges text and the closing doubled quote. So
    // only a feature value byte-equal to price_ranges is rewritten, and rfind takes the last such
    // occurrence.
    const std::string range_piece = range_key + std::string(ranges) + std::string(kDoubled);
    if (const std::size_t at = text.rfind(range_piece); at != std::string::npos) {
        // Exactly ranges.size() bytes after the key are replaced; the adjusted ranges may differ
        // in length.
        text.replace(at + range_key.size(), ranges.size(), adjust_price_ranges(rule, ranges, too_large));
    }
    const std::string retail_key =
        std::string(kDoubled) + "8021" + std::string(kDoubled) + ":" + std::string(kDoubled);
    const std::string end = std::string(kDoubled) + "}";
    const std::size_t key = text.rfind(retail_key);
    // The retail value is taken as everything from the last 8021 key up to the closing doubled
    // quote and brace. So it is adjusted only when the text ends in those bytes and the key lies
    // before them: ...""8021"":""12.5""} gives the span 12.5.
    if (key != std::string::npos && text.size() >= end.size() &&
        text.compare(text.size() - end.size(), end.size(), end) == 0 &&
        key + retail_key.size() <= text.size() - end.size()) {
        const std::size_t from = key + retail_key.size();
        const std::size_t to = text.size() - end.size();
        std::string out = text.substr(0, from);
        adjust_span(rule, out, text, from, to, too_large);
        out += end;
        text = std::move(out);
    }
    return text;
}

}  // namespace

std::string adjust_price_ranges(const settings::PriceRule& rule, std::string_view ranges, int* too_large) {
    // "lower,,price;" entries: the price follows the entry's last ",,".
    std::string out;
    out.reserve(ranges.size() + 8);
    std::size_t start = 0;
    // Entries are split at ';'. A last entry without one runs to the end of the text:
    // "1,,10.00;5,,9.00;" yields "1,,10.00" and "5,,9.00", each adjusted after its last ",,".
    while (start < ranges.size()) {
        std::size_t end = ranges.find(';', start);
        if (end == std::string_view::npos) {
            end = ranges.size();
        }
        const std::string_view entry = ranges.substr(start, end - start);
        const std::size_t separator = entry.rfind(",,");
        // An entry without ",," (an empty one included) is copied unchanged.
        if (separator == std::string_view::npos) {
            out += entry;
        } else {
            out += entry.substr(0, separator + 2);
            out += settings::adjust_price_text(rule, entry.substr(separator + 2), too_large);
        }
        // A ';' is written back only where one was found, so the output keeps the input's
        // trailing-separator form.
        if (end < ranges.size()) {
            out += ';';
        }
        start = end + 1;
    }
    return out;
}

std::string adjust_sku_array(const settings::PriceRule& rule, std::string_view sku_array, int* too_large) {
    // Each entry: ...""price"":PRICE,""retailPrice"":RETAIL,""amountOnSale"":...
    const std::string price_key = std::string(kDoubled) + "price" + std::string(kDoubled) + ":";
    const std::string retail_key = "," + std::string(kDoubled) + "retailPrice" + std::string(kDoubled) + ":";
    const std::string amount_key = "," + std::string(kDoubled) + "amountOnSale" + std::string(kDoubled) + ":";
    std::string out;
    out.reserve(sku_array.size() + 16);
    std::size_t copied = 0;
    // Each pass needs the price, retailPrice and amountOnSale keys in that order. When a later key
    // is missing, the loop stops and everything from `copied` on is copied unchanged.
    std::size_t at = sku_array.find(price_key);
    while (at != std::string_view::npos) {
        const std::size_t price_from = at + price_key.size();
        const std::size_t price_to = sku_array.find(retail_key, price_from);
        if (price_to == std::string_view::npos) {
            break;
        }
        const std::size_t retail_from = price_to + retail_key.size();
        const std::size_t retail_to = sku_array.find(amount_key, retail_from);
        if (retail_to == std::string_view::npos) {
            break;
        }
        // Copies everything since the previous entry's amountOnSale key up to and including this
        // price key. Then it writes the adjusted price, the retailPrice key and the adjusted
        // retail price; `copied` then points at the amountOnSale key.
        out += sku_array.substr(copied, price_from - copied);
        adjust_span(rule, out, sku_array, price_from, price_to, too_large);
        out += retail_key;
        adjust_span(rule, out, sku_array, retail_from, retail_to, too_large);
        copied = retail_to;
        // The next search starts at the amountOnSale key just passed.
        at = sku_array.find(price_key, retail_to);
    }
    out += sku_array.substr(copied);
    return out;
}

std::string adjust_sku_props(const settings::PriceRule& rule, std::string_view sku_props, int* too_large) {
    // "price:quantity:outer:properties;" entries and a closing ";". A piece between ";" with three or more
    // ":" opens an entry; a piece with fewer is the rest of the properties before it.
    std::string out;
    out.reserve(sku_props.size() + 8);
    std::size_t start = 0;
    // `<=` lets an empty text, or the piece after a final ';', pass once. For "9.5:3:x:1:2;", the
    // entry "9.5:3:x:1:2" has its price 9.5 adjusted. Then the empty piece after the ';' is
    // copied, so the closing ';' is kept and nothing is added.
    while (start <= sku_props.size()) {
        std::size_t end = sku_props.find(';', start);
        if (end == std::string_view::npos) {
            end = sku_props.size();
        }
        const std::string_view piece = sku_props.substr(start, end - start);
        const std::size_t first_colon = piece.find(':');
        // A piece with three or more ':' is an entry whose price is the text before its first ':'.
        // A property piece such as "p:v" has one ':' and is copied as it is.
        if (std::count(piece.begin(), piece.end(), ':') >= 3) {
            out += settings::adjust_price_text(rule, piece.substr(0, first_colon), too_large);
            out += piece.substr(first_colon);
        } else {
            out += piece;
        }
        // The last piece has no ';' after it, so none is added.
        if (end == sku_props.size()) {
            break;
        }
        out += ';';
        start = end + 1;
    }
    return out;
}

// Writes nothing for a disabled rule. Without bands, the line shows the single factor and addend.
// With bands, each band shows as low-high (high empty for an open band), joined by a full-width
// semicolon. The rounding choice's caption, converted to GBK, ends the line.
void log_price_rule(RunReporter& reporter, const settings::PriceRule& rule) {
    using namespace common::literals;
    if (!rule.enabled) {
        return;
    }
    std::string factors;
    if (rule.bands.empty()) {
        factors = "乘以 "_gbk + settings::rule_number_text(rule.factor) + "，再加 "_gbk +
                  settings::rule_number_text(rule.addend) + " 元"_gbk;
    } else {
        factors = "按价格区间 "_gbk;
        for (std::size_t i = 0; i < rule.bands.size(); ++i) {
            const settings::PriceBand& band = rule.bands[i];
            // The first band gets no separator. A band without a high prints its low followed by
            // "-" and nothing after it.
            factors += (i == 0 ? "" : "；"_gbk) + settings::rule_number_text(band.low) + "-" +
                       (band.high ? settings::rule_number_text(*band.high) : "") + " 乘以 "_gbk +
                       settings::rule_number_text(band.factor) + " 再加 "_gbk +
                       settings::rule_number_text(band.addend) + " 元"_gbk;
        }
    }
    // The caption is kept in UTF-8 by the choices table, so it is converted before joining GBK
    // text.
    log_now(reporter,
            "  价格调整："_gbk + factors + "，"_gbk + common::utf8_to_gbk(
                settings::choice_of(settings::kPriceRoundingChoices, rule.rounding).utf8_caption) + "\r\n");
}

void log_title_rule(RunReporter& reporter, const settings::TitleRule& rule) {
    if (rule.enabled) {
        log_now(reporter, "  " + settings::title_rule_summary(rule) + "\r\n");
    }
}

// The count's digits are ASCII, which is valid GBK, so the joined line stays GBK.
std::string too_large_prices_line(int prices) {
    using namespace common::literals;
    return std::to_string(prices) + " 个价格调整后超过 100000000 元，保持原价\r\n"_gbk;
}

// A disabled rule returns 0 without touching the record. Taobao Assistant 5.x changes only
// retail_price and sku_props. Every other format is handled as the listing assistant's
// price_ranges, features and sku_array.
int apply_price_rule(const settings::PriceRule& rule, settings::PackageFormat format, OfferRecord& record) {
    if (!rule.enabled) {
        return 0;
    }
    int too_large = 0;
    if (format == settings::PackageFormat::TaobaoAssistant5) {
        record.retail_price = settings::adjust_price_text(rule, record.retail_price, &too_large);
        record.sku_props = adjust_sku_props(rule, record.sku_props, &too_large);
        return too_large;
    }
    // The features repeat the ranges: a price refused there is counted once, in the ranges themselves.
    record.features = adjust_features(rule, record.features, record.price_ranges, nullptr);
    record.price_ranges = adjust_price_ranges(rule, record.price_ranges, &too_large);
    record.sku_array = adjust_sku_array(rule, record.sku_array, &too_large);
    return too_large;
}

}  // namespace quorvane::generation

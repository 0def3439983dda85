// Reads the basic values of an offer out of its parsed offer.get answer into its OfferRecord: the title
// (cleaned of characters the package formats cannot carry), quantities and weight, and by package format
// either the listing assistant's structured texts (features with price ranges, SKUs, SKU pictures,
// category, shipping and validity numbers) or the Taobao Assistant's SKU text and retail price.
#pragma once

#include <string>
#include <string_view>

#include "generation/offer_record.h"
#include "settings/options.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

// Fills the record's fields of `format` (the other format's fields are left empty). Repeated elements are
// read first-then-removed, so the lists walked here (features, price ranges, SKUs, SKU pictures) are gone
// from `document` afterwards. `body` is the answer as received: the SKU pictures' element name is read
// from it directly. An empty or error document gives an empty subject and the fixed parts of the
// structured texts. Reports nothing.
void extract_offer(xml::XmlDocument& document, std::string_view body, settings::PackageFormat format,
                   OfferRecord& record);

// What the copy history keeps of an answer and the source watch compares: the offer's own price (its
// unitPrice, else the first price range's price, else its retail price), the quantity on sale and the
// offer's page address (detailsUrl). Read before extract_offer, which removes the price ranges from the
// document. Empty texts for what the answer does not have.
struct OfferFacts {
    std::string price;
    std::string quantity;
    std::string address;
};
OfferFacts read_offer_facts(const xml::XmlDocument& document);
// The title as a package has it (clean_subject of the subject).
std::string offer_title(const xml::XmlDocument& document);

// How an offer.get answer reads: an offer; the offer is gone (the gateway answers it as not found, or the
// offer's status is anything but published); or an error answer of another kind (a credential refused, a
// limit) or no document at all, which a caller may retry with another credential.
enum class OfferAnswer { Offer, Gone, Error };
OfferAnswer classify_offer_answer(const xml::XmlDocument& document);

// The title clean-up: "&amp;" becomes a blank, "amp;" goes, "&apos;" becomes "'", and each of "*", "|",
// "<", ">", "?" becomes a blank, in that order.
std::string clean_subject(std::string_view subject);

// The lower bound of a price range: the part before its first "-" when that is not empty, else the part
// after its last "≥", else the empty text.
std::string price_range_lower_bound(std::string_view range);

}  // namespace quorvane::generation

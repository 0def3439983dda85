// What a run tells the copy history about each offer that reached its package, and the port it tells it
// through. The run itself knows no database: the front end hands it a CopiedOffersSink (or none), and the
// close passes the package's offers to it once the package is durable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/options.h"

namespace quorvane::generation {

// One offer as it was copied. All texts GBK; a value the answer did not have is empty.
struct CopiedOffer {
    std::string offer_id;
    std::string address;        // the offer's page address (the list row's, else the answer's detailsUrl)
    std::string shop;           // the host of that address
    std::string title;          // the title as the package has it (cleaned)
    std::string source_price;   // the offer's own price in the API answer (offer_price)
    std::string written_price;  // that price after the run's price rule
    std::string quantity;       // the quantity on sale in the answer

    friend bool operator==(const CopiedOffer&, const CopiedOffer&) = default;
};

// Receives the offers of a package once the package file is durable. Called at most once per close, on
// the closing worker's thread. Returns nothing on success, or the reason (GBK) the offers could not be
// recorded; the close then logs one line and carries on: the copy never fails for the history's sake.
class CopiedOffersSink {
  public:
    virtual ~CopiedOffersSink() = default;
    virtual std::optional<std::string> record(std::string_view package_path, settings::PackageFormat format,
                                              const std::vector<CopiedOffer>& offers) = 0;
};

// The most bytes a copied offer keeps of each text: a hostile answer (a title of megabytes) must not make
// the history, the journal's copy facts or the close's memory grow with it.
inline constexpr std::size_t kCopiedTextBytes = 1024;
// The text cut to kCopiedTextBytes at a character start (GBK).
std::string capped_copied_text(std::string_view gbk);

// The host of an address ("http://host:port/path" gives "host:port"); empty when it has none.
std::string address_host(std::string_view address);

}  // namespace quorvane::generation

// Changes of the catalogue made on request (POST /__mutate), for the source watch's tests and benchmark:
// some offers get a new price and quantity, others are gone (the gateway answers them as unknown). Which
// offers, and their new values, are a function of the request's seed. /__reset undoes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include "catalogue.h"

namespace quorvane::sim {

class CatalogueMutation {
  public:
    // Replaces the changes in force by `changed` offers with a new price and quantity and `gone` offers
    // taken down, chosen by `seed` among the catalogue's offers (no offer both). Returns the answer
    // {"changed": [ids], "gone": [ids]}.
    std::string apply(const Catalogue& catalogue, int changed, int gone, std::uint64_t seed);
    // Back to the catalogue as built.
    void reset();

    bool gone(const std::string& offer_id) const;
    // The offer as changed; nothing when it is not.
    std::optional<Offer> changed(const std::string& offer_id) const;

  private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, Offer> changed_;
    std::set<std::string> gone_;
};

}  // namespace quorvane::sim

/*
 * Chooses, from the catalogue's offers and a seed, which offers are changed and which are gone,
 * and keeps both sets behind a reader-writer lock. apply builds the new sets without the lock and
 * swaps them in under an exclusive lock. Readers of gone and changed take a shared lock, so they
 * see the old sets or the new ones whole. Every random draw comes from one generator seeded from
 * the seed, so the same seed over the same catalogue gives the same choice and values.
 */
#include "mutation.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <vector>

#include "deterministic.h"

namespace quorvane::sim {

namespace {

// The price times factor/100, with two decimals; a text that is no number stays.
std::string scaled_price(const std::string& price, int factor) {
    char* end = nullptr;
    const double value = std::strtod(price.c_str(), &end);
    // strtod must consume the whole text: "12.5" is scaled, while "12.5元" or an empty text comes
    // back as it was.
    if (price.empty() || end != price.c_str() + price.size()) {
        return price;
    }
    char text[64];
    // With "12.50" and factor 110: 12.5 * 110 / 100 = 13.75, plus 0.01, printed as "13.76".
    std::snprintf(text, sizeof text, "%.2f", value * factor / 100.0 + 0.01);
    return text;
}

std::string id_array(const std::vector<std::string>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += (i == 0 ? "\"" : ", \"") + ids[i] + "\"";
    }
    return out + "]";
}

}  // namespace

std::string CatalogueMutation::apply(const Catalogue& catalogue, int changed, int gone, std::uint64_t seed) {
    const auto& offers = catalogue.offers();
    std::vector<std::size_t> order(offers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    Random random(mix64(seed ^ 0x3A7E11ULL));
    // A partial Fisher-Yates shuffle: the first changed + gone places are a deterministic choice.
    const std::size_t wanted = std::min(order.size(), static_cast<std::size_t>(std::max(changed, 0)) +
                                                          static_cast<std::size_t>(std::max(gone, 0)));
    // Negative counts are taken as zero and the total is capped at the number of offers: with 10
    // offers, changed 8 and gone 5 shuffle 10 places, of which 8 are changed and 2 gone. Each step
    // swaps place i with a place drawn from i to the end.
    for (std::size_t i = 0; i < wanted; ++i) {
        const std::size_t j = i + static_cast<std::size_t>(random.below(static_cast<int>(order.size() - i)));
        std::swap(order[i], order[j]);
    }
    std::map<std::string, Offer> changed_offers;
    std::set<std::string> gone_ids;
    std::vector<std::string> changed_list;
    std::vector<std::string> gone_list;
    for (std::size_t i = 0; i < wanted; ++i) {
        const Offer& offer = offers[order[i]];
        // The first `changed` shuffled places are changed and the rest gone, so no offer is in
        // both sets. The factor and quantity draws follow the shuffle's draws in this order, which
        // keeps the values fixed by the seed.
        if (i < static_cast<std::size_t>(std::max(changed, 0))) {
            Offer copy = offer;
            const int factor = 105 + random.below(40);  // 5 % to 44 % dearer
            copy.price = scaled_price(copy.price, factor);
            copy.retail_price = scaled_price(copy.retail_price, factor);
            for (auto& range : copy.price_ranges) {
                range.second = scaled_price(range.second, factor);
            }
            copy.amount_on_sale = std::to_string(random.below(50));
            changed_list.push_back(offer.id);
            changed_offers.emplace(offer.id, std::move(copy));
        } else {
            gone_list.push_back(offer.id);
            gone_ids.insert(offer.id);
        }
    }
    {
        // The new sets replace the previous ones outright; changes from an earlier apply are not
        // kept.
        std::unique_lock lock(mutex_);
        changed_ = std::move(changed_offers);
        gone_ = std::move(gone_ids);
    }
    return "{\"changed\": " + id_array(changed_list) + ", \"gone\": " + id_array(gone_list) + "}\n";
}

void CatalogueMutation::reset() {
    std::unique_lock lock(mutex_);
    changed_.clear();
    gone_.clear();
}

bool CatalogueMutation::gone(const std::string& offer_id) const {
    std::shared_lock lock(mutex_);
    return gone_.contains(offer_id);
}

std::optional<Offer> CatalogueMutation::changed(const std::string& offer_id) const {
    std::shared_lock lock(mutex_);
    const auto found = changed_.find(offer_id);
    return found == changed_.end() ? std::nullopt : std::optional<Offer>(found->second);
}

}  // namespace quorvane::sim

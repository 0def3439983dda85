// One offer.get request of the open API: the signed address (signing.h) fetched with one credential under
// the run's request group. The generation's workers and the source watch fetch offers through it.
#pragma once

#include <string_view>

#include "credentials/credential_pool.h"
#include "transport/request_group.h"
#include "transport/transport.h"

namespace quorvane::generation {

struct OfferFetch {
    std::string_view api_gateway;  // host[:port]
    int timeout_seconds = 90;
    transport::RequestGroup* group = nullptr;  // pauses and cancels the request; may be null
};

// Fetches the answer for `offer_id` with `credential` (plain wait, no wait hook).
transport::HttpResult fetch_offer_answer(transport::Transport& transport, const OfferFetch& fetch,
                                         std::string_view offer_id,
                                         const credentials::ApiCredential& credential);

}  // namespace quorvane::generation

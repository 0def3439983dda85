/*
 * Builds the signed offer.get address from the offer id, the credential's appkey and appsecret and
 * the gateway. It then fetches that address once, with the fetch's timeout and request group, and
 * returns the transport's result as it stands.
 */
#include "generation/offer_fetch.h"

#include "generation/signing.h"

namespace quorvane::generation {

transport::HttpResult fetch_offer_answer(transport::Transport& transport, const OfferFetch& fetch,
                                         std::string_view offer_id,
                                         const credentials::ApiCredential& credential) {
    transport::ApiFetchOptions options;
    options.timeout_seconds = fetch.timeout_seconds;
    options.group = fetch.group;
    return transport.fetch_api(
        build_signed_offer_address(offer_id, credential.appkey, credential.appsecret, fetch.api_gateway),
        options);
}

}  // namespace quorvane::generation

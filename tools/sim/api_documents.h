// The XML documents of the configuration endpoint and the open-API gateway, in UTF-8.
#pragma once

#include <string>

#include "catalogue.h"

namespace quorvane::sim {

// Rotation counts of the stored credential values; the program undoes them.
inline constexpr int kAppkeyRotation = 3;
inline constexpr int kAppsecretRotation = 4;

// The value as stored: rotated so that its last `count` characters come first. Taking the last
// size - count characters of the stored text followed by its first `count` characters restores it.
std::string rotate_for_storage(const std::string& value, int count);

// /logo.xml: one child per credential pair, values stored rotated.
std::string credential_document(const Catalogue& catalogue);

// The offer.get answer: the offer below rsp/Responses/Response/Result/result/toReturn.
std::string offer_document(const Catalogue& catalogue, const Offer& offer);

// <error_response><code>..</code><msg>..</msg></error_response>
std::string error_document(const std::string& code, const std::string& message);

// A document that breaks off before the offer's subject, with stray markup: not well-formed.
std::string malformed_offer_document(const Offer& offer);

}  // namespace quorvane::sim

// The open-API credentials: app key and secret pairs, loaded once at start-up and read-only afterwards.
#pragma once

#include <string>
#include <vector>

namespace quorvane::credentials {

struct ApiCredential {
    std::string appkey;     // sent with every API call
    std::string appsecret;  // the key of the request signature; never logged or stored
};

// In the order of the configuration document; workers count through it 1-based.
using CredentialPool = std::vector<ApiCredential>;

}  // namespace quorvane::credentials

// Scripted picture hosts for the picture stages (StageContext::fetch_picture).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "generation/picture_answer.h"

namespace quorvane::testing {

// A host that answers each address with bytes (none: no picture came), never saying a picture is gone.
inline std::function<generation::PictureAnswer(const std::string&)> bytes_host(
    std::function<std::string(const std::string&)> host) {
    return [host = std::move(host)](const std::string& address) {
        return generation::PictureAnswer{host(address), false};
    };
}

}  // namespace quorvane::testing

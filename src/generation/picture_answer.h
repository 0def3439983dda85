// What a picture address answered, as the picture stages see it: the picture's bytes, or none and whether
// the server said the picture is gone for good. An answer with an HTTP error status (4xx, 5xx) is no
// picture: its body is an error page, which must never be saved under a picture's name.
#pragma once

#include <string>

#include "transport/request_spec.h"

namespace quorvane::generation {

struct PictureAnswer {
    std::string bytes;  // the picture; empty when none came (no answer, an error status, an empty body)
    bool gone = false;  // the server answered 404 or 410: the picture is not there and will not be
};

// The picture in a plain file request's answer: the body of a completed response whose status is not an
// error (below 400), else no bytes.
PictureAnswer picture_answer(transport::WebFile file);

}  // namespace quorvane::generation

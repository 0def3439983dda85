// The address replacements of one description-picture pass. The pass decides, picture by picture, that a
// web address ("http://" and the rest) is to be replaced by the local file's address or removed (an empty
// replacement); the decisions are applied to the description together at the end of the pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace quorvane::generation {

// The text after the decisions, taken in order, each replacing every occurrence of its address in the
// whole text without regard to letter case; a removal is skipped when an address that folds alike was
// removed before. When the decisions cannot interfere with each other (no address holds a second
// "http://" or ends in the start of one, no replacement holds or ends in the start of one or begins like
// its continuation, no removal joins the text around it into a new "http://", and no address continues
// past the next "http://" of the text where that one could be replaced first), that is one scan of the
// text; otherwise the decisions are made one after another. `one_scan`, when given, tells which it was.
std::string apply_address_replacements(std::string_view text,
                                       const std::vector<common::TextReplacement>& decisions,
                                       bool* one_scan = nullptr);

}  // namespace quorvane::generation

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
// removed before. That is one scan of the text (at each place the address decided first wins) when the
// decisions cannot meet: no address holds a second "http://" or ends in the start of one ("h" ... "http:/"),
// no replacement holds or ends in such a start or begins like the rest of one, no removal joins the text
// around it into a new "http://", and no address begins like the text between two "http://" and goes on
// like what replaces the second. Otherwise: a decision whose address or replacement breaks the rules of
// its own is made alone (one replace_all); the decisions between such ones are split in two halves, each
// applied the same way in turn, down to single decisions. So a few decisions that meet cost a few more
// scans, and only a text where most of them meet costs one scan per decision. `one_scan`, when given,
// tells whether all of it was one scan.
//
// Size bound: a decision whose replace_all would make the text longer than L = n + (n / s + 1) * t bytes
// (n the text's length, s the shortest address, t the longest replacement) is left out. While every place
// replaced is a piece of the original text, no text gets longer than L, so the bound changes nothing
// then; it stops only replacements that hold their own address (a save folder whose path holds a picture
// address) from being replaced again and again, which would multiply the text with every decision.
std::string apply_address_replacements(std::string_view text,
                                       const std::vector<common::TextReplacement>& decisions,
                                       bool* one_scan = nullptr);

}  // namespace quorvane::generation

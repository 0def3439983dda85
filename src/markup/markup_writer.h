// MarkupWriter: the rendered markup's rules (legacy and standards forms), written as a walk of any tree
// calls them, so that a MarkupDocument and the parser's own tree render through the same code.
//
// The output is GBK, converted as it grows: the UTF-8 serialisation never exists as a whole, so a page of
// tens of megabytes costs its rendered size once and a small buffer, not three copies of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "markup/render_markup.h"

namespace quorvane::markup {

class MarkupWriter {
  public:
    // `expected_bytes`: about how long the result will be (the page's size); room for it is reserved.
    MarkupWriter(MarkupForm form, bool scripting, std::size_t expected_bytes = 0);

    // A start tag: begin_element, an attribute() for each attribute in order, end_start_tag. The last
    // returns false for a void element, which has no content and no end tag.
    void begin_element(std::string_view name);
    void attribute(std::string_view name, std::string_view value);
    bool end_start_tag(std::string_view name);
    void end_element(std::string_view name);

    // Whether the text children of an element of this name are written as they are.
    bool raw_text_content(std::string_view name) const;
    void text(std::string_view text, bool raw);
    void comment(std::string_view text);

    // The markup in GBK; the writer is spent.
    std::string finish();

  private:
    void append_name(std::string_view name);
    void flush_when_full();

    bool legacy_;
    bool scripting_;
    bool written_ = false;
    std::string utf8_;  // written and not yet converted; always ends at a character's end
    std::string out_;   // GBK
};

}  // namespace quorvane::markup

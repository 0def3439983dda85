// The rendered markup: the text a browser engine hands back for a loaded page, which the list-page
// patterns and markers are matched against.
//
// It is the outer HTML of the document element, in one of two forms. The legacy form (documents in quirks
// mode) is what an old embedded browser wrote: upper-case element names, simple attribute values without
// quotes, a CR LF before every block-level start tag. The standards form (limited-quirks and no-quirks
// mode) is the HTML serialisation algorithm's output. Both are converted to GBK, with characters that GBK
// lacks written as HTML character references.
#pragma once

#include <string>

#include "markup/markup_document.h"

namespace quorvane::markup {

enum class MarkupForm { legacy, standards };

// Quirks mode renders in the legacy form, the other two modes in the standards form.
MarkupForm markup_form_for(DocumentMode mode);

// Renders the document element in the given form and returns it as GBK text. For an engine that knows the
// document's mode by itself (the desktop browser reads it from the page).
std::string render_markup(const MarkupDocument& document, MarkupForm form);

// Renders in the form that the document's doctype selects.
std::string render_markup(const MarkupDocument& document);

}  // namespace quorvane::markup

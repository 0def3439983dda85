// BrowserEngine: what the listing collection needs of a browser that loads list pages off screen.
//
// Two engines implement it: the desktop program's web view and HeadlessBrowser (the command-line program
// and the tests). The collection drives an engine from the window thread only: it navigates, then polls
// title, ready state and busy flag between pauses, and finally reads the document's markup.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::markup {

class BrowserEngine {
  public:
    virtual ~BrowserEngine() = default;

    // Starts loading `address` (GBK text). The engine may load asynchronously (then ready() and busy()
    // tell how far it got) or finish before returning. A new navigation replaces the previous page.
    virtual void navigate(std::string_view address) = 0;

    // The location name of the page shown (GBK): the document's title, or the current address, after any
    // redirects, when the title is empty. The lock check looks for the security-check host in it.
    virtual std::string title() = 0;

    // True when the document's ready state is "complete".
    virtual bool ready() = 0;

    // True while the engine is still loading (a navigation or a sub-resource in flight).
    virtual bool busy() = 0;

    // The rendered markup of the document (render_markup's form: the document element's outer HTML, GBK);
    // empty when there is no document.
    virtual std::string document_markup() = 0;
};

}  // namespace quorvane::markup

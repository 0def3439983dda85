// What Chromium, inside Qt WebEngine, needs in the environment before the application object is made.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::gui::browser {

// Adds the program's Chromium switches to QTWEBENGINE_CHROMIUM_FLAGS (keeping what the user set there):
// no GPU process (software drawing works on every display, a virtual one included) and no background
// traffic of Chromium's own (update checks, crash reports, reliability reports). Running as root, Chromium
// refuses to start inside its sandbox: then the sandbox is turned off (--no-sandbox and
// QTWEBENGINE_DISABLE_SANDBOX=1) and a line on standard error says so. Also asks Qt for shared OpenGL
// contexts, which web views need. Call once, before the QApplication is made.
void prepare_chromium_environment();

// The value for QTWEBENGINE_CHROMIUM_FLAGS: `given` (what the user set) followed by each of the program's
// switches that it lacks, and --no-sandbox as well when `as_root`.
std::string chromium_flags(std::string_view given, bool as_root);

}  // namespace quorvane::gui::browser

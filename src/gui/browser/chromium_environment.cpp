/*
 * Builds the value of QTWEBENGINE_CHROMIUM_FLAGS and writes it to the environment before Qt starts
 * Chromium, with the sandbox opt-out when the effective user is root. Each of the program's
 * switches is appended only when the user's flags lack it, so nothing the user set is repeated or
 * dropped.
 */
#include "gui/browser/chromium_environment.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvane::gui::browser {

namespace {

// The null entry ends the list; the loop in chromium_flags stops there.
constexpr const char* kSwitches[] = {
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--disable-breakpad",
    nullptr,
};

bool has_switch(const std::string& flags, const std::string& name) {
    std::size_t at = 0;
    while ((at = flags.find(name, at)) != std::string::npos) {
        const std::size_t end = at + name.size();
        // Only a whole switch matches: it starts the string or follows a space, and ends the
        // string or meets a space or '='. So "--disable-gpu=x" matches "--disable-gpu", but
        // "--disable-gpu-foo" does not.
        if ((at == 0 || flags[at - 1] == ' ') &&
            (end == flags.size() || flags[end] == ' ' || flags[end] == '=')) {
            return true;
        }
        at = end;
    }
    return false;
}

void add_switch(std::string& flags, const std::string& name) {
    if (!has_switch(flags, name)) {
        flags += flags.empty() ? name : " " + name;
    }
}

}  // namespace

std::string chromium_flags(std::string_view given, bool as_root) {
    std::string flags(given);
    for (const char* const* name = kSwitches; *name != nullptr; ++name) {
        add_switch(flags, *name);
    }
    if (as_root) {
        add_switch(flags, "--no-sandbox");
    }
    return flags;
}

void prepare_chromium_environment() {
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool as_root = ::geteuid() == 0;
    const std::string flags = chromium_flags(given != nullptr ? given : "", as_root);
    if (as_root) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        std::fputs(
            "quorvane: running as root, so the web views run without Chromium's sandbox (--no-sandbox)\n",
            stderr);
    }
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace quorvane::gui::browser

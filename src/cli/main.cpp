// quorvane-cli: the program's logic without a window.
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [--help] [--version]\n"
    "\n"
    "Collects wholesale-marketplace offers into an item list and generates an import package for a\n"
    "listing assistant, without a window.\n"
    "\n"
    "Options:\n"
    "  --help       show this text and exit\n"
    "  --version    show the program's version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("quorvane-cli %s\n", QUORVANE_VERSION);
            return 0;
        }
        std::fprintf(stderr, "quorvane-cli: unknown argument '%s'\n%s", argv[i], kUsage.data());
        return 2;
    }
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
}

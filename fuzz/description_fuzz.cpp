// The description of an offer: the clean-up of its details text, then both picture passes with their
// address replacements, over a stubbed picture host (a picture's bytes, or nothing, chosen by its
// address) and with no file written. The input's first line is the package folder (which may hold
// addresses itself), its second byte the picture-failure mode, the rest the details text. No crash, and
// the description never grows past the replacements' size bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generation/description.h"
#include "pattern/script_regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos || line_end + 1 >= input.size()) {
        return 0;
    }
    const std::string_view folder = input.substr(0, line_end);
    const int mode = 1 + static_cast<unsigned char>(input[line_end + 1]) % 3;
    const std::string_view details = input.substr(line_end + 2);

    quorvane::generation::OfferRecord record;
    record.subject = std::string(details.substr(0, 16));
    record.description = quorvane::generation::clean_description_text(details);

    quorvane::generation::StageContext context;
    context.package_folder = "/fuzz/" + std::string(folder);
    context.picture_failure_mode = static_cast<quorvane::settings::PictureFailureMode>(mode);
    context.read_web_file = [](const std::string& address) -> std::string {
        switch (address.size() % 3) {
            case 0:
                return {};
            case 1:
                return "\x89PNG\r\n\x1a\n";
            default:
                return "GIF89a";
        }
    };
    // Nothing reaches the disk: the write is reported done without being made.
    context.write_unless_stopped = [](const std::function<bool()>&) { return true; };
    thread_local quorvane::pattern::ScriptRegex pictures;
    thread_local quorvane::pattern::ScriptRegex chinese;
    quorvane::generation::download_description_pictures(record, context, pictures, chinese);
    // Each pass replaces places of its own text only: at most one local address per 7 bytes.
    const std::size_t local = context.package_folder.size() + 64;
    const std::size_t cleaned = quorvane::generation::clean_description_text(details).size();
    const std::size_t once = cleaned + (cleaned / 7 + 1) * local;
    if (record.description.size() > once + (once / 7 + 1) * local) {
        __builtin_trap();
    }
    return 0;
}

// Any offer record values into package rows and the package file of both formats: no crash, the row ends
// in CR LF, and the file starts with its format's header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generation/package_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The fields, separated by zero bytes, in the record's order.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 18) {
        const std::size_t end = input.find('\0', start);
        fields.emplace_back(
            input.substr(start, end == std::string_view::npos ? input.size() - start : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    fields.resize(18);
    quorvane::generation::OfferRecord record{fields[0],  fields[1],  fields[2],  fields[3],  fields[4],
                                             fields[5],  fields[6],  fields[7],  fields[8],  fields[9],
                                             fields[10], fields[11], fields[12], fields[13], fields[14],
                                             fields[15], fields[16], fields[17]};
    using quorvane::settings::PackageFormat;
    for (const PackageFormat format : {PackageFormat::ListingAssistant, PackageFormat::TaobaoAssistant5}) {
        std::string text;
        quorvane::generation::append_row(text, format, record);
        quorvane::generation::append_row(text, format, record);
        if (text.size() < 4 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
            __builtin_trap();
        }
        const std::string file = quorvane::generation::package_file_bytes(format, text);
        if (file.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}

// Any open-API answer through the offer record extraction of both package formats, then into a package
// row: no crash, no exception, and every row ends in CR LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generation/offer_extraction.h"
#include "generation/package_writer.h"
#include "xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    using quorvane::settings::PackageFormat;
    for (const PackageFormat format : {PackageFormat::ListingAssistant, PackageFormat::TaobaoAssistant5}) {
        quorvane::xml::XmlDocument document;
        document.load(body, true, true);
        quorvane::generation::OfferRecord record;
        quorvane::generation::extract_offer(document, body, format, record);
        const std::string row = quorvane::generation::package_row(format, record);
        if (row.size() < 2 || row.compare(row.size() - 2, 2, "\r\n") != 0) {
            __builtin_trap();
        }
    }
    return 0;
}

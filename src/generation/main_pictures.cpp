#include "generation/main_pictures.h"

#include <string>
#include <vector>

#include "common/gbk_literal.h"
#include "common/stamps.h"
#include "generation/package_writer.h"
#include "generation/picture_helpers.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

// The picture at `address`: fetched once more when the first answer brought none and did not say it is
// gone (a reset, a time-out, a server error, an empty body may pass).
PictureAnswer fetch_main_picture(const std::string& address, const StageContext& ctx) {
    if (address.empty()) {
        return PictureAnswer{{}, true};  // no address: nothing to fetch, as for a picture that is gone
    }
    PictureAnswer answer = ctx.fetch_picture(address);
    if (answer.bytes.empty() && !answer.gone && !ctx.is_stopped()) {
        answer = ctx.fetch_picture(address);
    }
    return answer;
}

// The gallery's addresses in order (an entry without one gives an empty address). The list is walked by
// reading its first entry and removing it; the walk ends where a removal removes nothing.
std::vector<std::string> main_picture_addresses(xml::XmlDocument& document) {
    const std::string list_path = std::string(kOfferPath) + "imageList";
    std::vector<std::string> addresses;
    while (document.child_count(list_path).value_or(0) != 0) {
        addresses.push_back(document.text_at(list_path + "/originalImageURI"));
        const std::int32_t removed = document.tree().find_number(list_path);
        if (!document.remove_at(list_path) || document.tree().find_number(list_path) == removed) {
            break;
        }
    }
    return addresses;
}

}  // namespace

bool download_main_pictures(xml::XmlDocument& document, OfferRecord& record, const StageContext& ctx) {
    const std::string progress = std::to_string(ctx.row) + "/" + std::to_string(ctx.total);
    const std::string extension(main_picture_extension(ctx.format));
    record.picture_field.clear();
    ctx.log("  开始下载 第："_gbk + progress + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    const std::vector<std::string> addresses = main_picture_addresses(document);
    if (ctx.fast_pictures()) {
        std::vector<std::string> listed;
        for (const std::string& address : addresses) {
            if (!address.empty()) {
                listed.push_back(address);
            }
        }
        ctx.prefetch(listed);
    }
    int position = 0;
    for (std::size_t k = 1; k <= addresses.size(); ++k) {
        if (ctx.is_stopped()) {
            return true;
        }
        ctx.log("  正在下载 第："_gbk + std::to_string(k) + "  张 宝贝主图数据... \r\n"_gbk);
        const std::string& address = addresses[k - 1];
        const PictureAnswer answer = fetch_main_picture(address, ctx);
        if (ctx.is_stopped()) {
            return true;
        }
        if (answer.gone) {
            ctx.log(" 主图不存在，已跳过："_gbk + address + "\r\n");
        } else if (answer.bytes.empty()) {
            ctx.log(" 主图下载失败："_gbk + address + "\r\n");
            return false;
        } else {
            const std::string stamp = std::to_string(common::unique_millisecond_stamp());
            const std::string name = full_digest(stamp + record.subject + record.offer_id);
            record.picture_field += name + ":1:" + std::to_string(position) + ":|;";
            ++position;
            if (!ctx.write_picture(ctx.package_folder + "/" + name + extension, answer.bytes)) {
                return false;
            }
        }
    }
    ctx.log("  下载完毕 第："_gbk + progress + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    return true;
}

}  // namespace quorvane::generation

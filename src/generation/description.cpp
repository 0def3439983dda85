#include "generation/description.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/address_replacements.h"
#include "generation/picture_helpers.h"
#include "pattern/page_regex.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

constexpr std::string_view Q = "\"\"";
constexpr std::string_view kPictureSpaceMarker = "taobao";

std::string numbers(int a, int b) {
    return std::to_string(a) + "/" + std::to_string(b);
}

struct PictureLine {
    const StageContext& ctx;
    int i;
    int count;
    // " 线程：W  正在下载第:R/T 个宝贝 描述图片 i/count"
    std::string downloading() const {
        return " 线程："_gbk + std::to_string(ctx.worker) + "  正在下载第:"_gbk +
               numbers(ctx.row, ctx.total) + " 个宝贝 描述图片 "_gbk + numbers(i, count);
    }
    // " 线程：W  第:R/T 个宝贝 描述图片 字节集为0 "
    std::string empty_bytes() const {
        return " 线程："_gbk + std::to_string(ctx.worker) + "  第:"_gbk + numbers(ctx.row, ctx.total) +
               " 个宝贝 描述图片 字节集为0 "_gbk;
    }
};

// The address to fetch for a picture: with a Chinese character in it, each such character is
// percent-encoded in its GBK bytes (and "amp;" stays); otherwise "amp;" is removed.
std::string fetch_address(std::string_view m, pattern::ScriptRegex& chinese) {
    const std::int32_t found = chinese.execute(m);
    if (found == 0) {
        return "http://" + common::remove_all(m, "amp;");
    }
    std::string encoded(m);
    for (std::int32_t j = 1; j <= found; ++j) {
        const std::string character = chinese.submatch(j, 1);
        encoded = common::replace_all(encoded, character, percent_encode(character));
    }
    return "http://" + encoded;
}

// The addresses a pass fetches its pictures' bytes from, in its order: those the loop below fetches.
std::vector<std::string> pass_addresses(pattern::ScriptRegex& pictures, std::int32_t count,
                                        bool picture_space_only, pattern::ScriptRegex& chinese) {
    std::vector<std::string> addresses;
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string m = pictures.submatch(i, 1);
        if (!picture_space_only) {
            addresses.push_back(fetch_address(m, chinese));
        } else if (common::contains_text(m, kPictureSpaceMarker)) {
            addresses.push_back("http://" + common::remove_all(m, "amp;"));
        }
    }
    return addresses;
}

// What a picture whose bytes came back empty gets, by the failure mode: the bytes of a second fetch from
// `address`, empty bytes that leave its address as it is, or nothing when its address goes from the
// description (logged).
std::optional<std::string> after_empty_picture(const StageContext& ctx, const PictureLine& line,
                                               const std::string& address, std::int32_t i, std::int32_t count,
                                               bool background_pass) {
    const settings::PictureFailureMode mode = ctx.picture_failure_mode;
    if (mode == settings::PictureFailureMode::DeleteAddress) {
        ctx.log(line.empty_bytes() + "已经删除 "_gbk + numbers(i, count) + "\r\n");
        return std::nullopt;
    }
    if (mode != settings::PictureFailureMode::DownloadAgainThenDelete) {
        return std::string();
    }
    ctx.log(line.empty_bytes() + "正在重新下载 "_gbk + numbers(i, count) + "\r\n");
    std::string data = ctx.picture_bytes(address);
    if (data.empty()) {
        if (background_pass) {
            ctx.log(line.empty_bytes() + "重新下载失败===已经删除图片 "_gbk + numbers(i, count) + "\r\n");
        }
        return std::nullopt;
    }
    return data;
}

// False when a picture file could not be written (logged; the pass ends there).
bool run_pass(std::string_view pattern, OfferRecord& record, const StageContext& ctx,
              pattern::ScriptRegex& pictures, pattern::ScriptRegex& chinese, bool background_pass) {
    pictures.create(pattern);
    const std::int32_t count = pictures.execute(record.description);
    if (count < 1 || ctx.is_stopped()) {
        return true;
    }
    const std::string folder = ctx.package_folder + "/" + offer_folder_name(record.subject);
    ctx.make_directories(folder);
    const std::string local_prefix = "file://" + folder + "/";
    // Each picture decides that its web address is replaced (by the local address, or by nothing); the
    // decisions are applied together when the pass ends, also after a stop, so the description is scanned
    // once instead of once per address. The matches above were taken before any replacement and nothing
    // in the loop reads the description, so the result is that of replacing as each decision is made.
    std::vector<common::TextReplacement> decisions;
    // Read once for the pass: every picture of the pass follows the box as it was when the pass began.
    const bool picture_space_only = ctx.picture_space_only();
    if (ctx.fast_pictures()) {
        ctx.prefetch(pass_addresses(pictures, count, picture_space_only, chinese));
    }
    const auto replace_address = [&](const std::string& web_address, std::string by) {
        decisions.push_back({web_address, std::move(by)});
    };
    for (std::int32_t i = 1; i <= count; ++i) {
        if (ctx.is_stopped()) {
            break;
        }
        const std::string m = pictures.submatch(i, 1);
        const std::string web_address = "http://" + m;
        const PictureLine line{ctx, i, count};
        const std::string plain_address = "http://" + common::remove_all(m, "amp;");
        if (picture_space_only) {
            if (!common::contains_text(m, kPictureSpaceMarker)) {
                ctx.log(line.downloading() + "  非淘宝空间图片 已跳过\r\n"_gbk);
                continue;
            }
            ctx.log(line.downloading() + "\r\n");
            std::string type_bytes = ctx.picture_bytes(plain_address);
            const std::string name = short_digest(m) + "." + picture_type(type_bytes);
            replace_address(web_address, local_prefix + name);
            const std::string data =
                ctx.fast_pictures() ? std::move(type_bytes) : ctx.picture_bytes(plain_address);
            if (!ctx.write_picture(folder + "/" + name, data)) {
                return false;
            }
            continue;
        }
        ctx.log(line.downloading() + "\r\n");
        // The normal mode reads the type from a fetch of its own, made first; the fast mode from the data.
        const std::string type_bytes = ctx.fast_pictures() ? std::string() : ctx.picture_bytes(plain_address);
        const std::string address = fetch_address(m, chinese);
        std::string data = ctx.picture_bytes(address);
        if (data.empty() && !ctx.is_stopped()) {
            std::optional<std::string> retried =
                after_empty_picture(ctx, line, address, i, count, background_pass);
            if (!retried) {
                replace_address(web_address, "");
                continue;
            }
            data = std::move(*retried);
        }
        if (!data.empty()) {
            const std::string name = short_digest(m) + "." +
                                     picture_type(ctx.fast_pictures() ? std::string_view(data) : type_bytes);
            replace_address(web_address, local_prefix + name);
            if (!ctx.write_picture(folder + "/" + name, data)) {
                return false;
            }
        }
    }
    record.description = apply_address_replacements(record.description, decisions);
    return true;
}

}  // namespace

std::string clean_description_text(std::string_view details) {
    static const std::vector<std::pair<std::string, std::string>> kSteps = {
        {"&quot;", std::string(Q)},
        {",", "，"_gbk},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&amp;nbsp;", " "},
        {"&amp;ldquo;", "“"_gbk},
        {"&amp;rdquo;", "”"_gbk},
        {"&amp;hellip;", "…"_gbk},
        {"&amp;mdash;", "—"_gbk},
        {"\r\n", ""},
        {"\n", ""},
        {"\"", std::string(Q)},
        {"_.webp", ""},
        {"https://", "http://"},
    };
    std::string text(details);
    for (const auto& [from, to] : kSteps) {
        text = common::replace_all(text, from, to);
    }
    return text;
}

void clean_description(const xml::XmlDocument& document, OfferRecord& record) {
    record.description = clean_description_text(document.text_at(std::string(kOfferPath) + "details"));
}

std::string offer_folder_name(std::string_view subject) {
    // The characters are walked as the conversion to the file system's name reads them: a lead byte
    // followed by a byte that cannot close a double-byte character stands alone, so that byte ("/" after
    // 0x81, say) is seen and removed here rather than becoming a separator in the converted name. For a
    // valid text this is the character walk of the text helpers.
    constexpr std::string_view kRemoved = "/\\.% :";
    std::string name;
    name.reserve(subject.size());
    for (std::size_t pos = 0; pos < subject.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(subject[pos]);
        if (common::is_lead_byte(byte) && pos + 1 < subject.size() &&
            common::is_trail_byte(static_cast<unsigned char>(subject[pos + 1]))) {
            name.append(subject.substr(pos, 2));
            ++pos;
        } else if (kRemoved.find(subject[pos]) == std::string_view::npos) {
            name.push_back(subject[pos]);
        }
    }
    return name;
}

bool download_description_pictures(OfferRecord& record, const StageContext& ctx,
                                   pattern::ScriptRegex& pictures, pattern::ScriptRegex& chinese) {
    chinese.create(kChineseCharacterPattern);
    return run_pass(kPicturePattern, record, ctx, pictures, chinese, false) &&
           run_pass(kBackgroundPattern, record, ctx, pictures, chinese, true);
}

void hyperlink_pass(settings::LinkHandling handling, std::string_view replacement_text,
                    std::string& package_text, const std::function<void(std::string_view)>& log) {
    if (handling == settings::LinkHandling::Keep || !common::contains_text(package_text, "href")) {
        return;
    }
    log("  根据设置，正在进行描述超链接处理……\r\n"_gbk);
    pattern::PageRegex links;
    std::string replacement;
    if (handling == settings::LinkHandling::Remove) {
        links.compile(kAnchorTagPattern, false);
    } else {
        links.compile(kLinkTargetPattern, false);
        replacement = "href=" + std::string(Q) + std::string(replacement_text) + std::string(Q);
    }
    std::string replaced = links.replace_all(package_text, replacement);
    // The engine gives up only on text far beyond any package; the rows are kept as they are then.
    if (!replaced.empty() || package_text.empty()) {
        package_text = std::move(replaced);
    }
    log("  描述超链接处理完毕\r\n"_gbk);
}

StreamingLinkPass::StreamingLinkPass(settings::LinkHandling handling, std::string_view replacement)
    : handling_(handling), links_(std::make_unique<pattern::PageRegex>()) {
    if (handling_ == settings::LinkHandling::Remove) {
        links_->compile(kAnchorTagPattern, false);
    } else if (handling_ == settings::LinkHandling::Replace) {
        links_->compile(kLinkTargetPattern, false);
        replacement_ = "href=" + std::string(Q) + std::string(replacement) + std::string(Q);
    }
}

StreamingLinkPass::~StreamingLinkPass() = default;

// Whether a match could begin in `tail` and end beyond it: the tail follows the last match of the held
// text, so the start of a match in it (the expressions' fixed beginnings, matched byte by byte without
// regard to ASCII case as the engine does) is one whose end has not come yet.
bool StreamingLinkPass::open_link(std::string_view tail) const {
    const std::string_view start =
        handling_ == settings::LinkHandling::Remove ? std::string_view("<a") : std::string_view("href=\"\"");
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t at = 0; at + start.size() <= tail.size(); ++at) {
        std::size_t k = 0;
        while (k < start.size() && lower(tail[at + k]) == start[k]) {
            ++k;
        }
        if (k == start.size()) {
            return true;
        }
    }
    return false;
}

std::string StreamingLinkPass::add(std::string_view row) {
    if (handling_ == settings::LinkHandling::Keep) {
        return std::string(row);
    }
    held_.append(row);
    const std::vector<pattern::RegexMatch> matches = links_->search_all(held_);
    std::size_t end = 0;
    if (!matches.empty()) {
        const pattern::RegexGroup& last = matches.back().groups[0];
        end = last.start + last.length;
    }
    if (!open_link(std::string_view(held_).substr(end))) {
        return finish();
    }
    if (held_.size() <= kMaximumHeldBytes) {
        return {};
    }
    // Bounded: the text up to the last match is final; the open link is held on its own.
    std::string done = links_->replace_all(std::string_view(held_).substr(0, end), replacement_);
    held_.erase(0, end);
    if (held_.size() > kMaximumHeldBytes) {
        done += held_;
        held_.clear();
    }
    return done;
}

std::string StreamingLinkPass::finish() {
    if (held_.empty() || handling_ == settings::LinkHandling::Keep) {
        return std::exchange(held_, {});
    }
    std::string replaced = links_->replace_all(held_, replacement_);
    // As in hyperlink_pass: the engine gives up only on text far beyond any package; it is kept then.
    if (replaced.empty()) {
        replaced = std::move(held_);
    }
    held_.clear();
    return replaced;
}

}  // namespace quorvane::generation

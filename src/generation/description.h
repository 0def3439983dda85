// The offer's description: the HTML of the answer's details element, cleaned for the package's quoted
// description column; its pictures saved below the package folder with the description pointing at the
// local files; and, once per run, the hyperlink option applied to the whole package text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "generation/offer_record.h"
#include "generation/stage_context.h"
#include "pattern/page_regex.h"
#include "pattern/script_regex.h"
#include "settings/options.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

// The clean-up of a details text: "&quot;" and every double quote doubled, "," made full-width, "&lt;"
// and "&gt;" decoded, the escaped nbsp, ldquo, rdquo, hellip and mdash entities replaced by their
// characters, line breaks removed, "_.webp" removed and "https://" made "http://". Nothing else decoded.
std::string clean_description_text(std::string_view details);

// record.description = the cleaned text of the answer's details element (empty when there is none).
void clean_description(const xml::XmlDocument& document, OfferRecord& record);

// The folder name of an offer: its subject without "/", "\", ".", "%", " " and ":". Never leads outside
// the package folder.
std::string offer_folder_name(std::string_view subject);

// The patterns of the passes below, as the matchers receive them. In the description every double quote
// is doubled, so a quoted attribute value sits between two pairs of quotes.
// The picture pass: group 1 is the address after "http://" of each img tag (script mode, any case).
inline constexpr std::string_view kPicturePattern = "<IMG .*?\"http://(.*?)\".*?>";
// The background pass: group 1 is the address after "http://" of each background attribute.
inline constexpr std::string_view kBackgroundPattern = "background=\"\"http://(.*?)\"\"";
// One Chinese character of a picture address, as its two GBK bytes (script mode).
inline constexpr std::string_view kChineseCharacterPattern = "([\\u4e00-\\u9fa5])";
// The hyperlink option's Remove: every anchor's opening and closing tag (page mode, any case).
inline constexpr std::string_view kAnchorTagPattern = "<a(.+?)>|</a>";
// The hyperlink option's Replace: group 1 is the target of every href attribute (page mode, any case).
inline constexpr std::string_view kLinkTargetPattern = "href=\"\"([\\s\\S]*?)\"\"";

// The two picture passes over record.description (img tags, then background attributes): each picture
// is logged, downloaded into the offer's folder below the package folder as "<short digest>.<type>", and
// its address in the description replaced by the local file's "file://" address. With the box
// "只下载淘宝空间图片" (kTaobaoSpaceOnlyBox) on only picture-space addresses ("taobao") are taken,
// the others skipped with a line. A picture whose download comes back empty is handled by
// ctx.picture_failure_mode. `pictures` and `chinese` are the worker's own matchers. Returns early, writing
// and logging nothing more, once the run is stopped. A picture file that cannot be created or written (its
// folder cannot be made, the disk is full) ends both passes with its line (StageContext::write_picture)
// and false: the offer fails; the pictures written before it stay.
bool download_description_pictures(OfferRecord& record, const StageContext& ctx,
                                   pattern::ScriptRegex& pictures, pattern::ScriptRegex& chinese);

// The hyperlink option over the whole package text: with Keep, or no "href" in the text, nothing happens;
// otherwise lines H1 and H2 frame either the removal of every anchor tag (Remove) or the replacement of
// every link target by `replacement`, used literally (Replace). `log` receives each line's text after the
// date-time (so a stopped run can drop it).
void hyperlink_pass(settings::LinkHandling handling, std::string_view replacement, std::string& package_text,
                    const std::function<void(std::string_view)>& log);

// The replacement part of hyperlink_pass applied to the package text row by row, as the close writes the
// package from the journal: the output, piece by piece, is the text hyperlink_pass's replacement gives for
// the whole text (the caller decides whether the pass runs at all, and logs its lines). A link that begins
// in one row and ends in a later one (the expressions match across line ends) is held until it ends, so
// rows are joined only then; a link still open after kMaximumHeldBytes is taken to have no end, which is
// the one place the result could differ from the whole-text pass.
class StreamingLinkPass {
  public:
    static constexpr std::size_t kMaximumHeldBytes = std::size_t{64} << 20;

    StreamingLinkPass(settings::LinkHandling handling, std::string_view replacement);
    ~StreamingLinkPass();
    StreamingLinkPass(const StreamingLinkPass&) = delete;
    StreamingLinkPass& operator=(const StreamingLinkPass&) = delete;

    // Takes the next row; returns the text that is final so far (empty while a link is open).
    std::string add(std::string_view row);
    // The text still held, final.
    std::string finish();

  private:
    bool open_link(std::string_view tail) const;

    settings::LinkHandling handling_;
    std::string replacement_;
    std::unique_ptr<pattern::PageRegex> links_;
    std::string held_;
};

}  // namespace quorvane::generation

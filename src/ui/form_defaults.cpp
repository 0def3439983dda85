/*
 * Builds the tables the headless surface starts from: first texts and captions keyed by control
 * and property, initial flags, the combo box items and the radio groups. Each table is a
 * function-local static, built once on first call and returned by reference, so callers may keep
 * the reference for the life of the program. The link, format and rounding captions are taken from
 * the settings choice arrays by index, so the forms show the same words that the settings use.
 * default_text reads the text table and picks out one control's Text entry.
 */
#include "ui/form_defaults.h"

#include "listing/page_range.h"
#include "settings/option_choices.h"

namespace quorvane::ui {

// An entry gives one property of one control, and one control may have entries for several
// properties. The rounding combo's Text is set to choice 0's caption, so that the box starts out
// showing item 0 of price_rounding_items().
const std::vector<TextDefault>& text_defaults() {
    using enum TextProperty;
    namespace m = main_window;
    static const std::vector<TextDefault> defaults = {
        {m::kAddressBox, Placeholder, "请输入宝贝地址"},
        {m::kAddressCaption, Text, "商品地址："},
        {m::kAddButton, Caption, "添加到列表"},
        {m::kSavePathCaption, Text, "保存路径："},
        {m::kChangeSavePathButton, Caption, "更改"},
        {m::kCountCaption, Text, "宝贝数："},
        {m::kCountLabel, Text, "0"},
        {m::kDeleteButton, Caption, "删除"},
        {m::kClearButton, Caption, "清空"},
        {m::kImportButton, Caption, "导入列表"},
        {m::kExportButton, Caption, "导出列表"},
        {m::kStartButton, Caption, "生成数据包"},
        {m::kPauseButton, Caption, "暂停"},
        {m::kStopButton, Caption, "停止"},
        {m::kLoginButton, Caption, "3"},
        {m::kSaveOptionsButton, Caption, "保存配置"},
        {m::kDescriptionPicturesBox, Caption, "下载描述图片"},
        {m::kTaobaoSpaceOnlyBox, Caption, "只下载淘宝空间图片"},
        {m::kSkipCopiedBox, Caption, "跳过已复制过的宝贝"},
        {m::kFastPicturesBox, Caption, "快速下载图片（每张图片只下载一次，同一宝贝的图片同时下载）"},
        {m::kKeepLinksRadio, Caption, settings::kLinkHandlingChoices[0].utf8_caption},
        {m::kRemoveLinksRadio, Caption, settings::kLinkHandlingChoices[1].utf8_caption},
        {m::kReplaceLinksRadio, Caption, settings::kLinkHandlingChoices[2].utf8_caption},
        {m::kListingAssistantRadio, Caption, settings::kPackageFormatChoices[0].utf8_caption},
        {m::kTaobaoAssistantRadio, Caption, settings::kPackageFormatChoices[1].utf8_caption},
        {m::kPriceRuleBox, Caption, "生成数据包时调整价格"},
        {m::kPriceFactorBox, Text, "1.00"},
        {m::kPriceAddendBox, Text, "0.00"},
        {m::kPriceRoundingCombo, Text, settings::kPriceRoundingChoices[0].utf8_caption},
        {m::kTitleRulesBox, Caption, "生成数据包时应用标题规则"},
        {m::kTitleMaxBytesBox, Text, "60"},
        {completion::kHeading, Text, "复制已经完成："},
        {completion::kCheckButton, Caption, "检查数据包"},
        {page_range::kExplanation, Text, listing::kPageRangeExplanation},
        {page_range::kFromCaption, Text, listing::kPageRangeFromCaption},
        {page_range::kToCaption, Text, listing::kPageRangeToCaption},
        {page_range::kConfirmButton, Caption, "确定"},
        {page_range::kMessage, Text, "间隔超过35页！请修改！"},
        {login::kNotice, Text,
         "1.请勿担心安全问题，本页面是阿里官网网页！\r\n2.如果担心安全问题，建议使用小号或子账号登陆。\r\n"
         "3.登陆成功后，关闭该窗口即可！"},
        {exit_confirm::kConfirmButton, Caption, "确 定"},
        {exit_confirm::kCancelButton, Caption, "取 消"},
    };
    return defaults;
}

// Linear scan that compares window and control names by content, through the defaulted operator==.
// Only Text entries count: for kAddressBox, whose only entry is a Placeholder, the answer is
// empty, while for kTitleMaxBytesBox it is "60".
std::string_view default_text(ControlId control) {
    for (const TextDefault& entry : text_defaults()) {
        if (entry.control == control && entry.property == TextProperty::Text) {
            return entry.utf8_value;
        }
    }
    // Returned on a miss. It views nothing, so it needs no lifetime.
    return {};
}

// Flags that are not listed here keep the surface's initial value, which is false.
const std::vector<FlagDefault>& flag_defaults() {
    using enum FlagProperty;
    namespace m = main_window;
    static const std::vector<FlagDefault> defaults = {
        // Pause and stop have nothing to act on before a run starts.
        {m::kPauseButton, Disabled, true},
        {m::kStopButton, Disabled, true},
        // The page-range message line shows only after a rejected range.
        {page_range::kMessage, Visible, false},
    };
    return defaults;
}

namespace {

// Taking the array by reference lets N be deduced. The captions keep the array's order, so item i
// of the combo box is choice i.
template <typename Value, std::size_t N>
std::vector<std::string_view> captions(const settings::OptionChoice<Value> (&choices)[N]) {
    std::vector<std::string_view> items;
    for (const auto& choice : choices) {
        items.push_back(choice.utf8_caption);
    }
    return items;
}

}  // namespace

const std::vector<std::string_view>& picture_failure_items() {
    static const std::vector<std::string_view> items = captions(settings::kPictureFailureChoices);
    return items;
}

const std::vector<std::string_view>& price_rounding_items() {
    static const std::vector<std::string_view> items = captions(settings::kPriceRoundingChoices);
    return items;
}

// Each group lists controls of the main window only. The order within a group follows the order of
// the matching settings choices used for their captions above.
const std::vector<std::vector<ControlId>>& radio_groups() {
    namespace m = main_window;
    static const std::vector<std::vector<ControlId>> groups = {
        {m::kKeepLinksRadio, m::kRemoveLinksRadio, m::kReplaceLinksRadio},
        {m::kListingAssistantRadio, m::kTaobaoAssistantRadio},
    };
    return groups;
}

}  // namespace quorvane::ui

#include "ui/form_defaults.h"

namespace quorvane::ui {

const std::vector<TextDefault>& text_defaults() {
    using enum TextProperty;
    namespace m = main_window;
    static const std::vector<TextDefault> defaults = {
        {m::kAddressBox, Text, "请输入宝贝地址"},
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
        {m::kFastPicturesBox, Caption, "快速下载图片（每张图片只下载一次，同一宝贝的图片同时下载）"},
        {m::kKeepLinksRadio, Caption, "不处理描述中的超链接"},
        {m::kRemoveLinksRadio, Caption, "自动去除描述中超链接"},
        {m::kReplaceLinksRadio, Caption, "将描述中超链接替换为："},
        {m::kListingAssistantRadio, Caption, "生成阿里巴巴商机助理数据包"},
        {m::kTaobaoAssistantRadio, Caption, "生成淘宝助理5.X数据"},
        {m::kPriceRuleBox, Caption, "生成数据包时调整价格"},
        {m::kPriceFactorBox, Text, "1.00"},
        {m::kPriceAddendBox, Text, "0.00"},
        {m::kPriceRoundingCombo, Text, "保留两位小数"},
        {completion::kHeading, Text, "复制已经完成："},
        {completion::kCheckButton, Caption, "检查数据包"},
        {page_range::kExplanation, Text,
         "一次性列出宝贝太多有可能引起阿里锁定IP！请输入本次列出的宝贝的起始和结尾页码！建议间隔不超过35页！"
         "\r\n"},
        {page_range::kFromCaption, Text, "从"},
        {page_range::kToCaption, Text, "至"},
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

std::string_view default_text(ControlId control) {
    for (const TextDefault& entry : text_defaults()) {
        if (entry.control == control && entry.property == TextProperty::Text) {
            return entry.utf8_value;
        }
    }
    return {};
}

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

const std::vector<std::string_view>& picture_failure_items() {
    static const std::vector<std::string_view> items = {"保持不变", "删除图片", "重新下载 仍失败删除"};
    return items;
}

const std::vector<std::string_view>& price_rounding_items() {
    static const std::vector<std::string_view> items = {"保留两位小数", "取整到元", "尾数改为 .9"};
    return items;
}

const std::vector<std::vector<ControlId>>& radio_groups() {
    namespace m = main_window;
    static const std::vector<std::vector<ControlId>> groups = {
        {m::kKeepLinksRadio, m::kRemoveLinksRadio, m::kReplaceLinksRadio},
        {m::kListingAssistantRadio, m::kTaobaoAssistantRadio},
    };
    return groups;
}

}  // namespace quorvane::ui

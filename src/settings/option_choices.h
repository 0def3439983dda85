// The options with a fixed set of values, one table each: every value with the code options.ini stores
// for it and the caption the settings page shows for it (UTF-8). The reader, the settings page and the
// log lines all take codes and captions from here.
#pragma once

#include <optional>
#include <string_view>

#include "settings/options.h"
#include "settings/price_rule.h"

namespace quorvane::settings {

template <typename Value>
struct OptionChoice {
    Value value;
    std::string_view code;
    std::string_view utf8_caption;
};

// The items of the picture-failure combo box, in its order.
inline constexpr OptionChoice<PictureFailureMode> kPictureFailureChoices[] = {
    {PictureFailureMode::KeepAddress, "1", "保持不变"},
    {PictureFailureMode::DeleteAddress, "2", "删除图片"},
    {PictureFailureMode::DownloadAgainThenDelete, "3", "重新下载 仍失败删除"},
};

// The items of the price rule's rounding combo box, in its order.
inline constexpr OptionChoice<PriceRounding> kPriceRoundingChoices[] = {
    {PriceRounding::Cents, "1", "保留两位小数"},
    {PriceRounding::WholeYuan, "2", "取整到元"},
    {PriceRounding::EndInNine, "3", "尾数改为 .9"},
};

// The hyperlink radio buttons.
inline constexpr OptionChoice<LinkHandling> kLinkHandlingChoices[] = {
    {LinkHandling::Keep, "1", "不处理描述中的超链接"},
    {LinkHandling::Remove, "2", "自动去除描述中超链接"},
    {LinkHandling::Replace, "3", "将描述中超链接替换为："},
};

// The package format radio buttons.
inline constexpr OptionChoice<PackageFormat> kPackageFormatChoices[] = {
    {PackageFormat::ListingAssistant, "4", "生成阿里巴巴商机助理数据包"},
    {PackageFormat::TaobaoAssistant5, "5", "生成淘宝助理5.X数据"},
};

// The value stored as `code`; nothing for a code of no choice.
template <typename Value, std::size_t N>
constexpr std::optional<Value> choice_of_code(const OptionChoice<Value> (&choices)[N],
                                              std::string_view code) {
    for (const OptionChoice<Value>& choice : choices) {
        if (choice.code == code) {
            return choice.value;
        }
    }
    return std::nullopt;
}

// The choice of a value (the first one for a value of no choice, which the enums do not have).
template <typename Value, std::size_t N>
constexpr const OptionChoice<Value>& choice_of(const OptionChoice<Value> (&choices)[N], Value value) {
    for (const OptionChoice<Value>& choice : choices) {
        if (choice.value == value) {
            return choice;
        }
    }
    return choices[0];
}

// The position of a value among the choices (a combo box's index); nothing for a value of no choice.
template <typename Value, std::size_t N>
constexpr std::optional<int> choice_index(const OptionChoice<Value> (&choices)[N], Value value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (choices[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace quorvane::settings

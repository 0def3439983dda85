// The initial state of the program's forms that the logic relies on: first texts and captions, the
// buttons that start disabled, and the items of the combo box. The Qt forms carry the same values; the
// headless surface starts from this table.
#pragma once

#include <string_view>
#include <vector>

#include "ui/window_surface.h"

namespace quorvane::ui {

struct TextDefault {
    ControlId control;
    TextProperty property;
    std::string_view utf8_value;
};

struct FlagDefault {
    ControlId control;
    FlagProperty property;
    bool value;
};

const std::vector<TextDefault>& text_defaults();

// The first text (TextProperty::Text) of a control in text_defaults(), UTF-8; "" when it has none.
std::string_view default_text(ControlId control);
const std::vector<FlagDefault>& flag_defaults();

// The items of the picture-failure combo box (kPictureFailureCombo), in order (UTF-8): index 0 is
// picture-failure mode 1, and so on.
const std::vector<std::string_view>& picture_failure_items();

// The items of the price rule's rounding combo box (kPriceRoundingCombo), in order (UTF-8): index 0
// is settings::PriceRounding 1, and so on.
const std::vector<std::string_view>& price_rounding_items();

// The radio-button groups of the forms: checking one button of a group unchecks the others. The settings
// page has two: the hyperlink buttons (kKeepLinksRadio, kRemoveLinksRadio, kReplaceLinksRadio) and the
// package format buttons (kListingAssistantRadio, kTaobaoAssistantRadio).
const std::vector<std::vector<ControlId>>& radio_groups();

}  // namespace quorvane::ui

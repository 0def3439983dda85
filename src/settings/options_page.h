// The settings page (配置 / 宝贝采集设置): loading the options file into its controls and Options at
// start-up, and the "保存配置" button that writes them back.
#pragma once

#include <string_view>

#include "settings/options.h"
#include "ui/window_surface.h"

namespace quorvane::settings {

// Reads sections DL_PIC, SAVE and PRICE (read_options, options_file.h) into the check boxes, the combo
// boxes, the radio buttons, the edit boxes and `options`. A missing file or key, or a value that does not
// read, takes its default (the price rule: off, 乘以 1.00, 再加 0.00, 保留两位小数).
void load_options(ui::WindowSurface& surface, std::string_view options_path, Options& options);

// Writes the page back: the new file text is built in memory (every other line of the file kept) and
// replaces the file in one atomic write. An early stop (a validation message) writes the keys decided
// before it; the price rule's numbers are checked before any of its keys is written (乘以 greater than 0,
// 再加 any number). The "options" folder is created when missing. Ends with "已经保存！", or, when the write
// failed, with a message naming the file; the old file then stays whole, and `options` keeps its values.
void save_options(ui::WindowSurface& surface, std::string_view options_path, Options& options);

}  // namespace quorvane::settings

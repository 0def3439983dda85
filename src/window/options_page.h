// The settings page (配置 / 宝贝采集设置): its controls filled from options.ini at start-up, and the
// "保存配置" button (kSaveOptionsButton) that writes them back.
#pragma once

#include <string_view>

#include "app/app_state.h"
#include "app/startup.h"
#include "settings/options.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// Reads sections DL_PIC, SAVE and PRICE (settings::read_options) into the page's controls and `options`.
// A missing file or key, or a value that does not read, takes its default (the price rule: off, 乘以 1.00,
// 再加 0.00, 保留两位小数).
void load_options(ui::WindowSurface& surface, std::string_view options_path, settings::Options& options);

// The start-up step with the settings page: the options file of the start-up's run directory into the
// page and state.options.
void load_options(ui::WindowSurface& settings_page, const app::Startup& startup, app::AppState& state);

// Writes the page back in one atomic replacement of the file (every other line kept). A validation stop
// writes the keys decided before it; the price rule's two numbers are checked before any of its keys is
// written (乘以 greater than 0, 再加 any number). The folder is created when missing. Ends with "已经保存！",
// or, when the write failed, with a message naming the file; the old file then stays whole, and `options`
// keeps its values.
void save_options(ui::WindowSurface& surface, std::string_view options_path, settings::Options& options);

}  // namespace quorvane::window

// The save path's "更改" button (添加到列表2): the user picks the package file, and the package location
// follows from it.
#pragma once

#include "app/app_state.h"
#include "ui/window_surface.h"

namespace quorvane::generation {

// Handler of 添加到列表2, on the window thread. Shows the save dialog 通用对话框1; a cancelled dialog changes
// nothing. The chosen path goes into 编辑框3, with ".csv" appended when it holds no "." at all, and the
// package location (state.save_folder, state.base_name) is derived from it. When the base name comes out
// empty (a file name starting with ".", or a "." only in a folder name, as in "out.d/pack"), the message
// box "请检查文件名是否正确！" (title "提示") is shown and 编辑框3 emptied. A path whose name GBK cannot hold
// is treated the same way. A running run is never affected: it keeps its own copy of the location.
void choose_save_path(ui::WindowSurface& surface, app::AppState& state);

}  // namespace quorvane::generation

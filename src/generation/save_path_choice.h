// The button "更改" (添加到列表2): choosing where the package goes.
#pragma once

#include <string>

#include "ui/window_surface.h"

namespace quorvane::generation {

// Shows the save dialog 通用对话框1 (filter "逗号分隔符文件(*.csv)|*.csv", extension ".csv"). Cancelled:
// nothing changes. Otherwise the path goes into 编辑框3, with ".csv" appended when it holds no "." at
// all, and the package location is derived from it into `save_folder` and `base_name`. When the base name
// comes out empty (a file name without a "." before its extension, or a "." only in a folder name), the
// message "请检查文件名是否正确！" (title "提示") is shown and 编辑框3 is emptied. A chosen name that GBK
// cannot hold exactly is refused with a message, and nothing changes.
void choose_save_path(ui::WindowSurface& surface, std::string& save_folder, std::string& base_name);

}  // namespace quorvane::generation

// The program's windows as Qt Designer forms, kept in the resource file (":/forms/<window name>.ui").
// Each form's top-level objectName is its window's name (ui/control_names.h) and each control's objectName
// its control name.
#pragma once

#include <QWidget>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvane::gui {

// Makes the resources of the library available (a static library's resources need it once per process).
void init_resources();

// The names of every window that has a form.
const std::vector<std::string_view>& form_windows();

// Creates the window from its form; nullptr (and a warning) when there is no such form.
std::unique_ptr<QWidget> load_form(std::string_view window);

}  // namespace quorvane::gui

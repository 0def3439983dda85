// The file dialogs of the main window: the save dialog (kSavePathDialog: the package's save
// path) and the list-file dialog (kListFileDialog),
// each with its filter, its default extension and the box (if any) that names the file it starts at.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "ui/control_names.h"

namespace quorvane::gui {

struct FileDialogSpec {
    QStringList name_filters;    // Qt form: "description (*.ext)"
    QString default_suffix;      // without the dot
    ui::ControlId current_file;  // the edit box holding the current file's path; empty names for none
};

// The dialog's filter and extension; nothing for a name that is no file dialog.
std::optional<FileDialogSpec> file_dialog_spec(ui::ControlId dialog);

}  // namespace quorvane::gui

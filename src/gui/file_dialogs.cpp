/*
 * Maps a file dialog's control name to its filter list, default suffix and starting box by a
 * linear search of a fixed table; name_filters turns the table's pipe-separated filter text into
 * Qt name filters.
 */
#include "gui/file_dialogs.h"

namespace quorvane::gui {

namespace {

// "description(*.ext)|*.ext|..." as Qt name filters.
QStringList name_filters(const char* filter) {
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in description/pattern pairs; an odd last part has no pattern and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // A description that already shows its pattern, as "逗号分隔符文件(*.csv)", is kept as it is; any
        // other gets " (pattern)" appended.
        if (!description.contains(QLatin1Char('('))) {
            description += QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        }
        filters << description;
    }
    return filters;
}

}  // namespace

std::optional<FileDialogSpec> file_dialog_spec(ui::ControlId dialog) {
    struct Entry {
        ui::ControlId dialog;
        const char* filter;
        const char* suffix;
        ui::ControlId current_file;
    };
    static const Entry entries[] = {
        {ui::main_window::kSavePathDialog, "逗号分隔符文件(*.csv)|*.csv", "csv",
         ui::main_window::kSavePathBox},
        {ui::main_window::kListFileDialog, "宝贝列表文件(*.txt)|*.txt", "txt", {}},
    };
    for (const Entry& entry : entries) {
        if (entry.dialog == dialog) {
            return FileDialogSpec{name_filters(entry.filter), QString::fromUtf8(entry.suffix),
                                  entry.current_file};
        }
    }
    return std::nullopt;
}

}  // namespace quorvane::gui

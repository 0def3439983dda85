/*
 * Loads the program's windows from Designer forms in the resources: load_form first makes sure the
 * resources are registered, then reads ":/forms/<name>.ui" and builds the widget tree with
 * QUiLoader, handing it to the caller to own.
 */
#include "gui/forms.h"

#include <QFile>
#include <QUiLoader>
#include <QtGlobal>

#include "gui/qt_text.h"
#include "ui/control_names.h"

// Q_INIT_RESOURCE must be used outside any namespace, hence this global helper.
static void init_quorvane_resources() {
    Q_INIT_RESOURCE(quorvane);
}

namespace quorvane::gui {

void init_resources() {
    // A function-local static, so the registration runs on the first call only.
    static const bool done = (init_quorvane_resources(), true);
    (void)done;
}

const std::vector<std::string_view>& form_windows() {
    namespace w = ui::windows;
    static const std::vector<std::string_view> names = {
        w::kMain, w::kSplash, w::kCompletion, w::kPageRange, w::kLogin, w::kExitConfirm, w::kPackageCheck};
    return names;
}

std::unique_ptr<QWidget> load_form(std::string_view window) {
    init_resources();
    QFile file(QStringLiteral(":/forms/") + from_name(window) + QStringLiteral(".ui"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("no form for window %s", std::string(window).c_str());
        return nullptr;
    }
    QUiLoader loader;
    loader.clearPluginPaths();  // only the standard widgets: no designer plugin is loaded
    std::unique_ptr<QWidget> widget(loader.load(&file));
    if (!widget) {
        qWarning("form of window %s does not load: %s", std::string(window).c_str(),
                 qPrintable(loader.errorString()));
    }
    return widget;
}

}  // namespace quorvane::gui

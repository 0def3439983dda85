/*
 * Loads Qt's Simplified Chinese base translation and installs it into the application, at most
 * once while that translator lives.
 */
#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>

namespace quorvane::gui {

bool install_qt_translations() {
    // One translator per application, owned by it.
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application deletes its translator, so a later call loads
    // one again.
    if (installed != nullptr) {
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // A failed load is freed by the unique_ptr; after success the application owns the translator.
    translator->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
    return true;
}

}  // namespace quorvane::gui

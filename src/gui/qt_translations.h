// Qt's own Chinese translations, so the standard dialogs (message boxes, file dialogs) and the standard
// button texts speak the program's language ("确定", "取消", "打开", "查找范围" ...).
#pragma once

namespace quorvane::gui {

// Installs Qt's translation of its base module for Simplified Chinese (qtbase_zh_CN.qm from Qt's
// translations folder) into the application, once per process. False when the file is not there (the
// dialogs then stay in English). Needs a QCoreApplication.
bool install_qt_translations();

}  // namespace quorvane::gui

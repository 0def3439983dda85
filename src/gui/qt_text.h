// Conversions between the core's GBK texts and Qt's UTF-16 strings, and between control names and the
// objectName values of the forms. The only place where the desktop program converts text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quorvane::gui {

QString from_gbk(std::string_view gbk);
std::string to_gbk(const QString& text);

// Control and window names are UTF-8 identifiers.
inline QString from_name(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Multi-line controls show LF line ends; the core's texts use CR LF. Writing drops the CR of every CR LF;
// reading puts a CR before every LF.
QString to_display_lines(QString text);
QString to_crlf_lines(QString text);

}  // namespace quorvane::gui

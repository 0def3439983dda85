/*
 * Converts GBK bytes to and from Qt's UTF-16 through common's converters, and CR LF line ends to
 * and from LF.
 */
#include "gui/qt_text.h"

#include "common/encoding.h"

namespace quorvane::gui {

QString from_gbk(std::string_view gbk) {
    return QString::fromStdU16String(common::gbk_to_utf16(gbk));
}

std::string to_gbk(const QString& text) {
    return common::utf16_to_gbk(text.toStdU16String());
}

QString to_display_lines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString to_crlf_lines(QString text) {
    // Collapsing CR LF first keeps existing pairs from turning into CR CR LF: "a\r\nb\nc" gives
    // "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace quorvane::gui

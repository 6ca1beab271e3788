// Texts between Qt strings and the 8-bit bytes of records, files and datagrams: Latin-1 both
// ways, so every byte value comes back as it went. Needs Qt Core; any thread.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace cw {

inline QString Latin1ToQString(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A character beyond U+00FF becomes "?".
inline std::string QStringToLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace cw

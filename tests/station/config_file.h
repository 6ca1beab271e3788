// DALVO.CFG as the station tests write and read it: CRLF lines of key=value, Latin-1.
#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace config_file {

inline void WriteConfig(const QString& path, const QStringList& lines) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((lines.join("\r\n") + "\r\n").toLatin1());
}

// The file's keys and values (first line of a key wins, as in the store).
inline QMap<QString, QString> ReadConfig(const QString& path) {
    QFile f(path);
    QMap<QString, QString> values;
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QString& line : QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        const QString key = line.section('=', 0, 0);
        if (!values.contains(key))
            values.insert(key, line.section('=', 1));
    }
    return values;
}

} // namespace config_file

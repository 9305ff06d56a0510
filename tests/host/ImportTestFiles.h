#pragma once
// Small hand-made import files for the import tests.

#include <QFile>
#include <QStringList>

#include "tests/support/TestSupport.h"

namespace importtest {

// A record from its fields; trailingComma adds the comma the layouts end with.
inline QString record(const QStringList& fields, bool trailingComma = true)
{
    return fields.join(u',') + (trailingComma ? QStringLiteral(",") : QString());
}

inline QString quoted(const QString& text) { return u'"' + text + u'"'; }

// fields empty fields.
inline QStringList blanks(int count) { return QStringList(count, QString()); }

// Writes the lines as an import file (CR LF) named fileName in a fresh folder.
inline QString writeFile(const QString& fileName, const QStringList& lines)
{
    const QString path = testsupport::freshDir(QStringLiteral("import")) + u'/' + fileName;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (const QString& line : lines)
        file.write(line.toUtf8() + "\r\n");
    return path;
}

}

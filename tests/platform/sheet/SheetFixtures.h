#pragma once
// The spreadsheet fixtures (tests/fixtures/sheet) and private copies of them.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "tests/support/TestSupport.h"

namespace sheetfixtures {

inline QString path(const QString& name)
{
    return QStringLiteral(QZ_SHEET_FIXTURES "/") + name;
}

inline QByteArray bytes(const QString& name)
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of fixture `name` in a fresh folder, for tests that change it.
inline QString copy(const QString& name)
{
    const QString target = testsupport::freshDir(QStringLiteral("sheet")) + "/" + name;
    QFile::copy(path(name), target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

}

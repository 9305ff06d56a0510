#include "tests/maintenance/MaintenanceFolders.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace maintenancetest {

void WriteLines(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a test file");
    for (int line = 1; line <= count; ++line)
        file.write("line " + QByteArray::number(line) + "\r\n");
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream stream(&file);
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

QVariant ValueWhere(const QString& folder, const QString& file, const QString& keyField, const QVariant& key,
    const QString& field)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(file);
    table.Open();
    if (!table.Locate(keyField, key))
        return {};
    return table.FieldByName(field).Value();
}

std::function<void(const QString& buildFolder)> SwapForLinkAfterFirstFile(const QString& target, int& copied)
{
    return [target, &copied](const QString& buildFolder) {
        if (++copied != 1)
            return;
        if (!QDir().rename(buildFolder, buildFolder + QStringLiteral(".taken"))
            || !QFile::link(target, buildFolder))
            throw Exception(QStringLiteral("Cannot swap ") + buildFolder);
    };
}
}

/*
 * Reads and writes the small files that the maintenance tests check, and builds hooks that change
 * a folder while other code is still working on it. The two hook makers return callables that keep
 * a reference to a variable of the caller, so that variable must outlive the callable. For a
 * replaced folder the order is CanPlant, then the hook from ReplaceMadeFolder, then PlantedAsItWas
 * with the path that the hook stored.
 */
#include "tests/maintenance/MaintenanceFolders.h"

#include <sys/stat.h>
#include <unistd.h>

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
    // A count of 0 writes no line, yet the truncating open still leaves an empty file.
    for (int line = 1; line <= count; ++line)
        file.write("line " + QByteArray::number(line) + "\r\n");
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    QStringList lines;
    // An empty file gives the same empty list as one that cannot be opened.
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
        // Each call counts, but only the one that brings copied to 1 swaps, so the caller must
        // start it at 0.
        if (++copied != 1)
            return;
        // The rename comes first because a link cannot be made under a name still in use.
        if (!QDir().rename(buildFolder, buildFolder + QStringLiteral(".taken"))
            || !QFile::link(target, buildFolder))
            throw Exception(QStringLiteral("Cannot swap ") + buildFolder);
    };
}

namespace {
    // An account that owns nothing here.
    constexpr uid_t kOtherUser = 65534;
}

bool CanPlant(Replacement replacement)
{
    return replacement != Replacement::AnotherUsersFolder || ::geteuid() == 0;
}

std::function<void(const QString& buildFolder)> ReplaceMadeFolder(Replacement replacement, QString& planted)
{
    // Each differs from the folder made in one way alone.
    return [replacement, &planted](const QString& buildFolder) {
        const QByteArray name = QFile::encodeName(buildFolder);
        // The steps are chained, so after a failure none of the later ones touches the disk.
        bool done = QDir().rename(buildFolder, buildFolder + QStringLiteral(".moved"))
            && ::mkdir(name.constData(), 0700) == 0;
        switch (replacement) {
        case Replacement::AnotherUsersFolder:
            done = done && ::chown(name.constData(), kOtherUser, kOtherUser) == 0;
            break;
        case Replacement::AFolderOthersMayEnter:
            // The mode is set by chmod because mkdir applies the umask: with 022, asking it for
            // 0777 would give 0755.
            done = done && ::chmod(name.constData(), 0777) == 0;
            break;
        case Replacement::AFolderNotEmpty: {
            QFile his(buildFolder + QStringLiteral("/his.txt"));
            done = done && his.open(QIODevice::WriteOnly) && his.write("his\n") == 4;
            break;
        }
        }
        if (!done)
            throw Exception(QStringLiteral("Cannot replace ") + buildFolder);
        // Set only after success, so planted keeps its old value when the hook throws.
        planted = buildFolder;
    };
}

bool PlantedAsItWas(const QString& planted)
{
    const QDir folder(planted);
    // Hidden entries are listed too, so an added dot file also makes the check fail.
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return folder.exists() && (entries.isEmpty() || entries == QStringList { QStringLiteral("his.txt") });
}
}

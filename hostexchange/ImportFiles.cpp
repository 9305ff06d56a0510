#include "hostexchange/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

namespace ImportFiles {

namespace {

    // Other spellings of the name would be found by the host instead.
    void removeOtherSpellings(const QString& path, const QString& fileName)
    {
        const QDir folder(QFileInfo(path).absolutePath());
        for (const QString& other : folder.entryList(QDir::Files | QDir::Hidden))
            if (other != fileName && other.compare(fileName, Qt::CaseInsensitive) == 0)
                QFile::remove(folder.filePath(other));
    }

}

QString Path(const QString& destination, const QString& fileName) { return Paths::JoinPath(destination, fileName); }

void TestDestination(const QString& destination, const QString& fileName)
{
    const QString test = Path(destination, QStringLiteral(".") + fileName + QStringLiteral(".test"));
    const QString failure = SaveFileWhole(test, "File Create Test\r\n");
    // A link planted under the test's name is told: the folder itself may be fine.
    if (failure == LinkRefusal())
        throw Exception(CannotCreateMessage + QStringLiteral("\r") + QDir::toNativeSeparators(test)
            + QStringLiteral(": ") + failure);
    if (!failure.isEmpty())
        throw Exception(CannotCreateMessage);
    QFile::remove(test);
}

void Save(const QString& destination, const QString& fileName, const QStringList& lines)
{
    const QString path = Path(destination, fileName);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    const QString failure = SaveFileWhole(path, bytes);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("The import file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(path), failure));
    removeOtherSpellings(path, fileName);
}

}

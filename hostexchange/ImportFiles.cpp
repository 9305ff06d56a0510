#include "hostexchange/ImportFiles.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Paths.h"

namespace ImportFiles {

namespace {

    // Other spellings of the name would be found by the host instead.
    void removeOtherSpellings(const SharedFolder& folder, const QString& fileName)
    {
        for (const QString& other : folder.EntryNames())
            if (other != fileName && other.compare(fileName, Qt::CaseInsensitive) == 0)
                if (const QString failure = RemoveFile(QDir(folder.Path()).filePath(other));
                    !failure.isEmpty())
                    throw Exception(
                        QStringLiteral("The import file %1 cannot be removed: %2")
                            .arg(QDir::toNativeSeparators(QDir(folder.Path()).filePath(other)), failure));
    }

}

QString Path(const QString& destination, const QString& fileName) { return Paths::JoinPath(destination, fileName); }

void TestDestination(const QString& destination, const QString& fileName)
{
    const QString folderPath = Path(destination, QString());
    if (!QFileInfo::exists(folderPath) && !IsSymbolicLink(QDir::cleanPath(folderPath)))
        throw Exception(CannotCreateMessage);
    // A link or a second spelling of the folder is told by name.
    std::optional<SharedFolder> folder;
    try {
        folder.emplace(folderPath);
    } catch (const Exception& refusal) {
        throw Exception(CannotCreateMessage + QStringLiteral("\r") + refusal.message());
    }
    const QString test = Path(destination, QStringLiteral(".") + fileName + QStringLiteral(".test"));
    const QString failure = SaveFileWhole(test, "File Create Test\r\n");
    // A link planted under the test's name is told: the folder itself may be fine.
    if (failure == LinkRefusal())
        throw Exception(CannotCreateMessage + QStringLiteral("\r") + QDir::toNativeSeparators(test)
            + QStringLiteral(": ") + failure);
    if (!failure.isEmpty())
        throw Exception(CannotCreateMessage);
    if (const QString removal = RemoveFile(test); !removal.isEmpty())
        throw Exception(CannotCreateMessage + QStringLiteral("\r") + QDir::toNativeSeparators(test)
            + QStringLiteral(": ") + removal);
}

void Save(const QString& destination, const QString& fileName, const QStringList& lines)
{
    // The destination is a folder other users may write: opened once for the
    // file and written through, a link or a second spelling of it refused by
    // name.
    const SharedFolder folder(Path(destination, QString()));
    const QString path = Path(destination, fileName);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    const QString failure = SaveFileWhole(path, bytes);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("The import file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(path), failure));
    removeOtherSpellings(folder, fileName);
}

}

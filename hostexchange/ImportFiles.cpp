#include "hostexchange/ImportFiles.h"

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/core/Errors.h"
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
    QFile test(Path(destination, QStringLiteral(".") + fileName + QStringLiteral(".test")));
    if (!test.open(QIODevice::WriteOnly | QIODevice::Truncate) || test.write("File Create Test\r\n") < 0)
        throw Exception(CannotCreateMessage);
    test.close();
    test.remove();
}

void Save(const QString& destination, const QString& fileName, const QStringList& lines)
{
    const QString path = Path(destination, fileName);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("The import file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    removeOtherSpellings(path, fileName);
}

void MoveInto(const QString& path, const QString& destination, const QString& fileName)
{
    const QString target = Path(destination, fileName);
    std::error_code failed;
    // A rename within the folder replaces the file in one step.
    std::filesystem::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData(), failed);
    if (failed)
        throw Exception(QStringLiteral("The import file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(target), QString::fromStdString(failed.message())));
    removeOtherSpellings(target, fileName);
}

}

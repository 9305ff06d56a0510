#include "hostexchange/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"

namespace ImportFiles {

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
    // Other spellings of the name would be found by the host instead.
    const QDir folder(QFileInfo(path).absolutePath());
    for (const QString& other : folder.entryList(QDir::Files | QDir::Hidden))
        if (other != fileName && other.compare(fileName, Qt::CaseInsensitive) == 0)
            QFile::remove(folder.filePath(other));
}

}

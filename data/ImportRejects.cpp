/*
 * Adds an import's refused lines, under a heading, to a rejects file in the import file's folder.
 * The bytes already there are read first, because they help decide the encoding of the new text
 * and whether it can simply be appended. Reading and appending both go through the folder
 * descriptor of the open import file, and their failures are thrown under the rejects file's name.
 */
#include "data/ImportRejects.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/OpenedImportFile.h"

QString ImportOutputName(const QString& importFileName, const QString& name, const QString& otherName)
{
    return QFileInfo(importFileName).fileName().compare(name, Qt::CaseInsensitive) == 0 ? otherName : name;
}

QString ImportRejectsHeading(const QString& importFileName)
{
    // The three-argument arg fills all places in one pass, so a file name containing "%2" is kept
    // as it is.
    return QStringLiteral("Rejects of %1, imported %2 by %3")
        .arg(importFileName,
            QDateTime::currentDateTime().toString(FormatSettings::ShortDateFormat() + QStringLiteral(" hh:mm:ss")),
            UserID);
}

namespace {

// What the rejects file holds so far; empty when there is none.
QByteArray rejectsSoFar(int folder, const QByteArray& name, const QString& rejectsName)
{
    QString failure;
    const int descriptor = OpenPlainFileAt(folder, name, O_RDONLY, failure);
    if (descriptor < 0) {
        // errno must be read before any other call can change it; only a missing file counts as
        // empty.
        if (errno == ENOENT)
            return {};
        throw Exception(rejectsName + QStringLiteral(" cannot be written: ") + failure);
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw Exception(rejectsName + QStringLiteral(" cannot be written: ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no sign of a failure, and a partial read taken as the whole could lose earlier
    // rejects in a rewrite.
    if (file.error() != QFileDevice::NoError)
        throw Exception(rejectsName + QStringLiteral(" cannot be written: ") + file.errorString());
    return bytes;
}

}

void AppendImportRejects(const OpenedImportFile& file, const QString& rejectsName, const QStringList& lines,
    const QString& lineEnd, TextEncoding encoding)
{
    const QByteArray name = QFile::encodeName(rejectsName);
    bool rewritesWhole = false;
    const QByteArray text = LinesAppendedBeside(rejectsSoFar(file.Folder(), name, rejectsName),
        QStringList { ImportRejectsHeading(file.FileName()) } + lines, lineEnd, encoding, rewritesWhole);
    if (const QString failure = rewritesWhole ? file.SaveBeside(rejectsName, text)
                                              : AppendToFileAt(file.Folder(), name, text);
        !failure.isEmpty())
        throw Exception(rejectsName + QStringLiteral(" cannot be written: ") + failure);
}

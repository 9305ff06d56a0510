#include "data/ImportRejects.h"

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
    return QStringLiteral("Rejects of %1, imported %2 by %3")
        .arg(importFileName,
            QDateTime::currentDateTime().toString(FormatSettings::ShortDateFormat() + QStringLiteral(" hh:mm:ss")),
            UserID);
}

void AppendImportRejects(const OpenedImportFile& file, const QString& rejectsName, const QStringList& lines,
    const QString& lineEnd, TextEncoding encoding)
{
    const QByteArray text
        = EncodeLinesBeside(QStringList { ImportRejectsHeading(file.FileName()) } + lines, lineEnd, encoding);
    if (const QString failure = AppendToFileAt(file.Folder(), QFile::encodeName(rejectsName), text);
        !failure.isEmpty())
        throw Exception(rejectsName + QStringLiteral(" cannot be written: ") + failure);
}

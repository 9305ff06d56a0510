/*
 * Answers start-up's questions about the host's settings and the data folder without opening a
 * window. The db.ver checks go through FileIn to find the file and ReadFirstLine to read it, so a
 * missing file is an ordinary answer while an unreadable one throws.
 */
#include "shell/StartupChecks.h"

#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"

QString FileIn(const QString& folder, const QString& relative)
{
    // The search ignoring case runs last, on the joined path, so callers can give one fixed
    // spelling of a name.
    return Paths::FindCaseInsensitive(Paths::JoinPath(folder, Paths::NativePath(relative)));
}

QString ShortDateFormatForStyle(int dateStyle)
{
    switch (dateStyle) {
    case 1:
        return QStringLiteral("MM-dd-yyyy");
    case 2:
        return QStringLiteral("dd-MM-yyyy");
    case 3:
        return QStringLiteral("yyyy-MM-dd");
    case 5:
        return QStringLiteral("dd/MM/yyyy");
    case 6:
        return QStringLiteral("yyyy/MM/dd");
    // Style 4 has no case of its own and lands here with the unknown numbers.
    default:
        return QStringLiteral("MM/dd/yyyy");
    }
}

int HostDateStyle(const QString& hostSystemFolder, const QString& companyFolder)
{
    const TIniFile hostIni(FileIn(hostSystemFolder, QStringLiteral("KQ.INI")));
    // Both defaults are 1, so without a KQ.INI the result is style 1 and the company folder is not
    // consulted.
    if (hostIni.ReadInteger(QStringLiteral("General"), QStringLiteral("Preferences Storage"), 1) == 1)
        return hostIni.ReadInteger(QStringLiteral("General"), QStringLiteral("Date Style"), 1);
    const TIniFile companyIni(FileIn(companyFolder, QStringLiteral("KQWIN.INI")));
    return companyIni.ReadInteger(QStringLiteral("General"), QStringLiteral("Date Style"), 1);
}

std::optional<QString> ReadFirstLine(const QString& path)
{
    // exists() follows links and is false for one whose target is gone. The second test sends such
    // a link on to the read instead of reporting the file as missing.
    if (!QFileInfo::exists(path) && !IsSymbolicLink(path))
        return std::nullopt;
    // Read as every file of a shared folder is: a pipe under the name (which
    // would keep every workstation's start waiting), a link or a hard link is
    // refused and named.
    QByteArray bytes;
    const QString failure = ReadFileWhole(path, bytes);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + failure);
    // Without a line feed the whole content is the line. A file holding "8.1", CR, LF gives "8.1",
    // since the CR is cut off below.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool HostVersionSupported(const QString& firstLine)
{
    // Just the first three characters count: "8.3.2" gives "8.3" and passes, "8.4" does not.
    const QString start = firstLine.left(3);
    for (const char* supported : { "8.0", "8.1", "8.2", "8.3" })
        if (start == QLatin1String(supported))
            return true;
    return false;
}

DataVersion CompareDataVersion(const QString& dataFolder, const QString& programVersion)
{
    const std::optional<QString> line = ReadFirstLine(FileIn(dataFolder, QStringLiteral("db.ver")));
    if (!line)
        return DataVersion::Missing;
    // Blanks around the file's text are ignored, but the rest must match exactly: "1.2" and "1.20"
    // count as Different.
    return line->trimmed() == programVersion ? DataVersion::Equal : DataVersion::Different;
}

bool UpgradeInProgress(const QString& dataFolder)
{
    const std::optional<QString> line = ReadFirstLine(FileIn(dataFolder, QStringLiteral("db.ver")));
    // A missing db.ver gives false. The marker may stand anywhere in the line, but in lower case.
    return line && line->contains(QLatin1String("inprogress"));
}

bool DataFileExists(const QString& dataFolder, const QString& fileName)
{
    return DatabaseFolder::FileExists(dataFolder, fileName);
}

bool DataStoresExist(const QString& dataFolder) { return DatabaseFolder::Exists(dataFolder); }

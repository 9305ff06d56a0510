#include "data/host/KQDll.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"

namespace {

constexpr int ControlDefSize = 176;
constexpr int FileDefSize = 263;
constexpr int FileDefFolderOffset = 8;
constexpr int SectionDefSize = 37;

// A text field of a host record: it ends at its first zero byte or its width.
QString recordText(const char* record, int offset, int width)
{
    const char* start = record + offset;
    int length = 0;
    while (length < width && start[length] != '\0')
        ++length;
    return QString::fromUtf8(start, length);
}

qint16 recordInt16(const char* record, int offset)
{
    return qFromLittleEndian<qint16>(record + offset);
}

template<typename Fn>
Fn resolve(QLibrary& library, const char* name)
{
    auto function = reinterpret_cast<Fn>(library.resolve(name));
    if (!function)
        throw Exception(QStringLiteral("The host core library %1 has no function %2.")
                            .arg(library.fileName(), QString::fromLatin1(name)));
    return function;
}

// Why the loader refused the library, without the file names it tried: for a
// missing file the loader would name variants of it ("lib" + name + ".so").
QString loadRefusal(const QString& libraryPath, const QLibrary& library)
{
    if (!QFileInfo(libraryPath).isFile())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    QString reason = library.errorString();
    const qsizetype open = reason.indexOf(QLatin1Char('('));
    if (open >= 0 && reason.endsWith(QLatin1Char(')')))
        reason = reason.mid(open + 1, reason.size() - open - 2);
    const QString prefix = libraryPath + QStringLiteral(": ");
    if (reason.startsWith(prefix))
        reason = reason.mid(prefix.size());
    return reason;
}

} // namespace

HostLibrary::HostLibrary(const QString& libraryPath)
    : library_(libraryPath)
{
    // The library's file and the system's reason each on a line of their own.
    if (!QFileInfo(libraryPath).isFile() || !library_.load())
        throw Exception(QStringLiteral("Could not load the host core library:\n") + libraryPath
            + QStringLiteral("\n") + loadRefusal(libraryPath, library_) + QStringLiteral("\n"));
    initialize_ = resolve<InitializeFn>(library_, "kqx_ad_initialize");
    controlDef_ = resolve<ControlDefFn>(library_, "kqx_ad_get_xc_control_def");
    fileDef_ = resolve<FileDefFn>(library_, "kqx_ad_get_xc_file_def");
    sectionDef_ = resolve<SectionDefFn>(library_, "kqx_ad_get_xc_section_def");
    optionAllowed_ = resolve<OptionAllowedFn>(library_, "kqx_ad_xs_option_allowed");
}

// The library stays loaded: the host keeps its open company in process state.
HostLibrary::~HostLibrary() = default;

bool HostLibrary::InitHostLibrary(const QString& dataRoot, const QString& hostUserId, const QString& credential)
{
    return initialize_(dataRoot.toUtf8().constData(), hostUserId.toUtf8().constData(),
               credential.toUtf8().constData())
        == 0;
}

bool HostLibrary::ReadHostCompany(HostCompanyDetails& company)
{
    std::array<char, ControlDefSize> record{};
    if (controlDef_(record.data()) != 0)
        return false;
    company.name = recordText(record.data(), 0, 34);
    company.address1 = recordText(record.data(), 34, 34);
    company.address2 = recordText(record.data(), 68, 34);
    company.city = recordText(record.data(), 102, 16);
    company.state = recordText(record.data(), 118, 5);
    company.zip = recordText(record.data(), 123, 11);
    company.phone = recordText(record.data(), 134, 16);
    return true;
}

QString HostLibrary::HostFileDefinition(const QString& fileCode)
{
    std::array<char, FileDefSize> record{};
    const QString folder = fileDef_(fileCode.toUtf8().constData(), record.data()) == 0
        ? recordText(record.data(), FileDefFolderOffset, FileDefSize - FileDefFolderOffset)
        : QString();
    return folder.isEmpty() ? QStringLiteral("default") : folder;
}

HostSectionRecord HostLibrary::HostSectionItemOf(int section, int item)
{
    std::array<char, SectionDefSize> record{};
    // The host's answer code is not looked at: an unknown item leaves the
    // record blank, which reads as an empty item.
    sectionDef_(section, item, record.data());
    HostSectionRecord result;
    result.text = recordText(record.data(), 0, 26);
    result.segmentLength = recordInt16(record.data(), 28);
    if (record[30] != '\0')
        result.separator = QString::fromLatin1(record.data() + 30, 1);
    result.upperCase = recordInt16(record.data(), 33) != 0;
    return result;
}

bool HostLibrary::OptionAllowed(const QString& module, int option)
{
    return optionAllowed_(module.toUtf8().constData(), option) == 0;
}

QString LedgerBaseFolder(HostLibrary& host, const QString& code, const QString& companyFolder)
{
    const QString folder = host.HostLedgerFolder(code);
    return folder == QStringLiteral("default") ? companyFolder : folder;
}

bool LedgerDirectoryExists(const QString& baseFolder, const QString& directory)
{
    return QFileInfo(Paths::FindCaseInsensitive(baseFolder + QStringLiteral("PVData/") + directory)).isDir();
}

#include "hostexchange/CostPendingFiles.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

namespace costsend {

void removeFile(const QString& path)
{
    if (const QString failure = RemoveFile(path); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be removed: %2").arg(QDir::toNativeSeparators(path), failure));
}

// A pending file's first line: the host's journal when the file was
// written (JournalMark). Only a run the host recorded after it can have
// taken the file's lines: an earlier run of the same lines was another
// send's.
const QString journalMark = QStringLiteral("#host journal at ");

// The bytes each digest of a journal covers at most.
constexpr qint64 digestSpan = 4096;

QByteArray digest(const QByteArray& bytes, qint64 from, qint64 count)
{
    return QCryptographicHash::hash(QByteArrayView(bytes).sliced(from, count), QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

JournalMark markOf(const HostJournal& journal)
{
    JournalMark mark;
    mark.written = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QByteArray bytes = journal.bytes.value_or(QByteArray());
    mark.size = bytes.size();
    const qint64 span = std::min(mark.size, digestSpan);
    mark.head = digest(bytes, 0, span);
    mark.tail = digest(bytes, mark.size - span, span);
    return mark;
}

QString markLine(const JournalMark& mark)
{
    return journalMark + QString::number(mark.size) + QLatin1Char(' ') + QString::fromLatin1(mark.head)
        + QLatin1Char(' ') + QString::fromLatin1(mark.tail) + QLatin1Char(' ') + mark.written;
}

JournalMark parseMark(const QString& line)
{
    const QStringList parts = line.mid(journalMark.size()).split(QLatin1Char(' '));
    JournalMark mark;
    mark.size = parts.value(0).toLongLong();
    if (parts.size() >= 4) {
        mark.head = parts[1].toLatin1();
        mark.tail = parts[2].toLatin1();
        mark.written = parts[3];
    }
    return mark;
}

bool stillHolds(const HostJournal& journal, const JournalMark& mark)
{
    if (mark.size == 0)
        return false;
    if (!journal.bytes || journal.bytes->size() < mark.size)
        return false;
    if (mark.head.isEmpty())
        return true;
    const qint64 span = std::min(mark.size, digestSpan);
    return digest(*journal.bytes, 0, span) == mark.head
        && digest(*journal.bytes, mark.size - span, span) == mark.tail;
}

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Read as a plain file of its own: a link, pipe or hard link a neighbour put
// at the name since the folder was listed is refused, so that nothing else
// reaches the host's file.
QStringList readLines(const QString& path)
{
    QByteArray bytes;
    if (const QString failure = ReadFileWhole(path, bytes); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), failure));
    return splitLines(bytes);
}

// A pending file's line after the journal's mark: the import file Deliver
// wrote from it (fileIdentity) and when; nothing after the mark until then,
// which a program that recorded only which file was delivered reads as a
// file of which nothing is recorded, and judges as it judged every file.
const QString deliveredMark = QStringLiteral("#delivered as ");

void readPending(PendingFile& file)
{
    file.lines = readLines(file.path);
    if (!file.lines.isEmpty() && file.lines.first().startsWith(journalMark))
        file.journal = parseMark(file.lines.takeFirst());
    if (file.lines.isEmpty() || !file.lines.first().startsWith(deliveredMark))
        return;
    const QStringList delivered = file.lines.takeFirst().mid(deliveredMark.size()).split(QLatin1Char(' '));
    if (delivered.first().isEmpty()) {
        file.delivery = Delivery::NotYet;
        return;
    }
    file.delivery = Delivery::Done;
    file.deliveredAs = delivered.first().toLatin1();
    file.deliveredAt = delivered.value(1);
}

// Which file the status is of: a digest of its inode, time of change and
// size, so that a copy put back under its name, even one of the same bytes,
// is told from it. The device is left out: each workstation numbers the
// shared folder's device its own way.
QByteArray fileIdentity(const struct stat& status)
{
    const QByteArray facts = QByteArray::number(quint64(status.st_ino)) + ' '
        + QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(status.st_ctim.tv_nsec)) + ' '
        + QByteArray::number(qint64(status.st_size));
    return QCryptographicHash::hash(facts, QCryptographicHash::Sha256).toHex().left(32);
}

HostImportFile readImportFile(const QString& destination, const QString& fileName)
{
    HostImportFile found;
    QString failure;
    const QString path = Paths::FindCaseInsensitive(ImportFiles::Path(destination, fileName));
    const int descriptor = OpenPlainFile(path, O_RDONLY, failure);
    if (descriptor < 0)
        return found;
    struct stat status { };
    QFile file;
    if (::fstat(descriptor, &status) == 0
        && file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        found.lines = splitLines(file.readAll());
        found.identity = fileIdentity(status);
    }
    ::close(descriptor);
    return found;
}

QRegularExpression pendingPattern(const QString& fileName)
{
    return QRegularExpression(
        QStringLiteral("^%1\\.(\\d+)-(\\d+)\\.pending$").arg(QRegularExpression::escape(fileName)),
        QRegularExpression::CaseInsensitiveOption);
}

QStringList pendingNames(const QString& destination)
{
    const QRegularExpression jobCost = pendingPattern(CostSend::JobCostFile);
    const QRegularExpression equipment = pendingPattern(CostSend::EquipmentFile);
    QStringList names;
    for (const QString& name : QDir(ImportFiles::Path(destination, QString()))
                                   .entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        if (jobCost.match(name).hasMatch() || equipment.match(name).hasMatch())
            names << name;
    return names;
}

std::vector<PendingFile> committedFiles(const QString& destination, const QString& fileName, int committed)
{
    const QRegularExpression pattern = pendingPattern(fileName);
    const QDir folder(ImportFiles::Path(destination, QString()));
    std::vector<PendingFile> found;
    // A link under a pending file's name is not ours: what it points at
    // never goes into the host's file.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        PendingFile file;
        file.path = folder.filePath(name);
        file.first = match.captured(1).toInt();
        file.last = match.captured(2).toInt();
        if (file.last > committed) {
            removeFile(file.path);
            continue;
        }
        readPending(file);
        found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
        [](const PendingFile& a, const PendingFile& b) { return a.first < b.first; });
    return found;
}

HostJournal readJournal(const QString& path)
{
    HostJournal journal { path, std::nullopt };
    if (path.isEmpty() || !QFileInfo(path).exists())
        return journal;
    QByteArray bytes;
    if (const QString failure = ReadFileWhole(path, bytes); !failure.isEmpty())
        throw Exception(QStringLiteral("The host's import journal %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), failure));
    journal.bytes = std::move(bytes);
    return journal;
}

void writePending(
    CostSendFile& file, const QString& destination, int first, int last, const HostJournal& journal)
{
    file.pending = ImportFiles::Path(destination, CostSend::PendingName(file.fileName, first, last));
    ImportFiles::Save(destination, QFileInfo(file.pending).fileName(),
        QStringList { markLine(markOf(journal)), deliveredMark } + file.lines);
}

void recordDelivery(const CostSendFile& file, const QString& destination)
{
    const QByteArray identity = readImportFile(destination, file.fileName).identity;
    QStringList lines = readLines(file.pending);
    QStringList marked;
    if (!lines.isEmpty() && lines.first().startsWith(journalMark))
        marked << lines.takeFirst();
    if (!lines.isEmpty() && lines.first().startsWith(deliveredMark))
        lines.removeFirst();
    marked << deliveredMark
            + (identity.isEmpty() ? QStringLiteral("replaced") : QString::fromLatin1(identity))
            + QLatin1Char(' ') + QDateTime::currentDateTime().toString(Qt::ISODate);
    ImportFiles::Save(destination, QFileInfo(file.pending).fileName(), marked + lines);
}

}

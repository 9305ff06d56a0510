#include "host/tasks/CostImportTask.h"

#include <chrono>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include "host/import/CostImportFiles.h"
#include "host/import/ImportLine.h"
#include "host/tasks/HostTaskContext.h"
#include "platform/settings/Paths.h"

namespace {

// Appends to the journal in one step: the old content and the new lines are
// written to a temporary file that then replaces the journal.
void appendJournal(const QString& path, const QString& header, const QStringList& lines)
{
    QByteArray content;
    if (QFileInfo::exists(path)) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw Exception(
                QStringLiteral("Cannot read the journal %1.").arg(QDir::toNativeSeparators(path)));
        content = old.readAll();
    }
    content += header.toUtf8() + "\r\n";
    for (const QString& line : lines)
        content += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write the journal %1.").arg(QDir::toNativeSeparators(path)));
}

// What each program takes in and where it records it.
struct CostImport {
    QString fileName;
    QString ledgerCode;
    QString ledgerFolder;
    QString ledgerTitle;
    QString journal;
};

const CostImport& costImport(HostModule module)
{
    static const CostImport jobCost { QStringLiteral("icexport.Txt"), QStringLiteral("JCM"),
        QStringLiteral("master_JCM"), QStringLiteral("job-cost"), QStringLiteral("ImportedDirectCosts.txt") };
    static const CostImport equipment { QStringLiteral("Eqexport.Txt"), QStringLiteral("EQM"),
        QStringLiteral("master_EQM"), QStringLiteral("equipment"),
        QStringLiteral("ImportedEquipmentCosts.txt") };
    return module == HostModule::Equipment ? equipment : jobCost;
}

// For tests of what runs beside an import: with QZ_HOST_HOLD_IMPORT naming
// a folder, the import, its file read and its journal not yet written,
// makes "<program>.held" there and waits until that file is gone (two
// minutes at most).
void holdHalfWay(const QString& program)
{
    const QString folder = qEnvironmentVariable("QZ_HOST_HOLD_IMPORT");
    if (folder.isEmpty())
        return;
    const QString held = Paths::JoinPath(folder, program + QStringLiteral(".held"));
    QFile marker(held);
    if (!marker.open(QIODevice::WriteOnly))
        return;
    marker.close();
    QDeadlineTimer deadline(std::chrono::minutes(2));
    while (QFileInfo::exists(held) && !deadline.hasExpired())
        QThread::msleep(20);
}

struct ReadCosts {
    QStringList lines;
    QString summary; // its one placeholder left takes the file
};

ReadCosts readCosts(HostModule module, const QString& file, int dateStyle)
{
    if (module == HostModule::Equipment) {
        const EquipmentCostImportFile costs = EquipmentCostImportFile::read(file, dateStyle);
        return { costs.lines,
            QStringLiteral("Imported %1 equipment costs from %2.").arg(costs.costs.size()) };
    }
    const DirectCostImportFile costs = DirectCostImportFile::read(file, dateStyle);
    return { costs.lines,
        QStringLiteral("Imported %1 direct costs and %2 ledger entries from %3.")
            .arg(costs.directCosts.size())
            .arg(costs.ledgerEntries.size()) };
}

}

namespace CostImportTask {

QString run(const HostTaskContext& context)
{
    const CostImport& what = costImport(context.program->module);
    const QString file = context.importFile(what.fileName);
    const ReadCosts costs = readCosts(context.program->module, file, context.dateStyle);
    holdHalfWay(context.program->fileName);
    const QString ledger = context.requireLedgerFolder(what.ledgerCode, what.ledgerFolder, what.ledgerTitle);
    const QString header = QStringLiteral("# %1 %2 %3: %4 records")
                               .arg(QDateTime::currentDateTime().toString(Qt::ISODate), context.userId,
                                   QDir::toNativeSeparators(file))
                               .arg(costs.lines.size());
    appendJournal(Paths::JoinPath(ledger, what.journal), header, costs.lines);
    return costs.summary.arg(QDir::toNativeSeparators(file));
}

}

#include "host/tasks/CostImportTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
            throw Exception(QStringLiteral("Cannot read the journal %1.").arg(QDir::toNativeSeparators(path)));
        content = old.readAll();
    }
    content += header.toUtf8() + "\r\n";
    for (const QString& line : lines)
        content += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write the journal %1.").arg(QDir::toNativeSeparators(path)));
}

QString requireLedger(const HostTaskContext& context, const QString& code, const QString& folderName, const QString& title)
{
    const QString folder = context.ledgerFolder(code, folderName);
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("The %1 ledger %2 does not exist; nothing was imported.")
                            .arg(title, QDir::toNativeSeparators(folder)));
    return folder;
}

QString header(const HostTaskContext& context, const QString& file, int records)
{
    return QStringLiteral("# %1 %2 %3: %4 records")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate), context.userId, QDir::toNativeSeparators(file))
        .arg(records);
}

}

namespace CostImportTask {

QString run(const HostTaskContext& context)
{
    if (context.program->module == HostModule::Equipment) {
        const QString file = context.importFile(QStringLiteral("Eqexport.Txt"));
        const EquipmentCostImportFile costs = EquipmentCostImportFile::read(file, context.dateStyle);
        const QString ledger
            = requireLedger(context, QStringLiteral("EQM"), QStringLiteral("master_EQM"), QStringLiteral("equipment"));
        appendJournal(Paths::JoinPath(ledger, QStringLiteral("ImportedEquipmentCosts.txt")),
            header(context, file, costs.lines.size()), costs.lines);
        return QStringLiteral("Imported %1 equipment costs from %2.")
            .arg(costs.costs.size())
            .arg(QDir::toNativeSeparators(file));
    }
    const QString file = context.importFile(QStringLiteral("icexport.Txt"));
    const DirectCostImportFile costs = DirectCostImportFile::read(file, context.dateStyle);
    const QString ledger
        = requireLedger(context, QStringLiteral("JCM"), QStringLiteral("master_JCM"), QStringLiteral("job-cost"));
    appendJournal(Paths::JoinPath(ledger, QStringLiteral("ImportedDirectCosts.txt")),
        header(context, file, costs.lines.size()), costs.lines);
    return QStringLiteral("Imported %1 direct costs and %2 ledger entries from %3.")
        .arg(costs.directCosts.size())
        .arg(costs.ledgerEntries.size())
        .arg(QDir::toNativeSeparators(file));
}

}

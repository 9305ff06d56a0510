/*
 * Takes a parsed commitment file into four job-cost tables inside one transaction. run reads the
 * whole text before it opens the ledger, then goes over the records twice: the first pass only
 * looks up references, the second writes commitments, items, change orders and change-order items
 * in that order. editOrAppend picks the row by key and leaves the table in edit or append state,
 * so each call has to be followed by the other field values and a Post.
 */
#include "host/tasks/CommitmentImportTask.h"

#include <QDir>
#include <QFileInfo>

#include <set>
#include <tuple>

#include "host/HostLedgerFiles.h"
#include "host/import/CommitmentImportFile.h"
#include "host/import/ImportLine.h"
#include "host/tasks/HostTaskContext.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace {

const QString JobCostLedgerFolder = QStringLiteral("master_JCM");

// Goes to the record of key, or appends one holding the key fields.
void editOrAppend(TtbTable& table, const QStringList& keyFields, const QVariantList& key)
{
    // FindKey moves the table to the match, so Edit works on that row and its key fields stay as
    // stored. keyFields and key run in parallel: field i takes key[i], so key needs a value for
    // each field name, in the same order.
    if (table.FindKey(key)) {
        table.Edit();
        return;
    }
    table.Append();
    for (qsizetype i = 0; i < keyFields.size(); ++i)
        table.FieldByName(keyFields[i]).SetValue(key[i]);
}

// A record without a date empties the field, so replacing a row also removes a date stored
// earlier.
void setDate(TtbTable& table, const QString& field, const std::optional<QDate>& date)
{
    if (date)
        table.FieldByName(field).SetValue(*date);
    else
        table.FieldByName(field).Clear();
}

QString upper(const QString& text) { return text.toUpper(); }

}

namespace CommitmentImportTask {

QString run(const HostTaskContext& context)
{
    const QString path = context.importFile(QStringLiteral("JCCommit.TXT"));
    const QString name = QFileInfo(path).fileName();
    const CommitmentImportFile file = CommitmentImportFile::read(path, context.dateStyle);
    const QString base = context.ledgerBase(QStringLiteral("JCM"));
    // Called for its exception alone: the returned folder is not needed, because LedgerDatabase
    // takes the base and the folder name separately.
    context.requireLedgerFolder(QStringLiteral("JCM"), JobCostLedgerFolder, QStringLiteral("job-cost"));

    HostLedgerFiles::LedgerDatabase ledger(base, JobCostLedgerFolder, context.installation.ownerNameKey());
    // Locals are destroyed in reverse order: on an exception the tables go first, then the guard,
    // then the database it works on. Keep the declarations in this order.
    TransactionGuard transaction(ledger.database());
    const std::unique_ptr<TtbTable> commitments = ledger.openForWriting(QStringLiteral("MASTER_JCM_R12"));
    const std::unique_ptr<TtbTable> items = ledger.openForWriting(QStringLiteral("MASTER_JCM_R13"));
    const std::unique_ptr<TtbTable> changeOrders = ledger.openForWriting(QStringLiteral("MASTER_JCM_R14"));
    const std::unique_ptr<TtbTable> changeOrderItems
        = ledger.openForWriting(QStringLiteral("MASTER_JCM_R15"));

    // References first, so a refused file writes nothing.
    std::set<QString> ordersInFile;
    for (const CommitmentRecord& c : file.commitments)
        ordersInFile.insert(upper(c.order));
    std::set<std::tuple<QString, QString>> changeOrdersInFile;
    for (const ChangeOrderRecord& c : file.changeOrders)
        changeOrdersInFile.insert({ upper(c.order), upper(c.changeOrder) });
    // The in-file set is asked first, so the ledger is searched only for orders the file does not
    // bring. Both sides of that test are upper-cased: an item of "ab12" is matched by a commitment
    // "AB12" in the file.
    auto requireCommitment = [&](const QString& order, int line) {
        if (!ordersInFile.count(upper(order)) && !commitments->FindKey({ order }))
            throw EImportRefused(
                QStringLiteral("%1 line %2: commitment %3 is neither in the file nor in job cost.")
                    .arg(name, QString::number(line), order.trimmed()));
    };
    for (const CommitmentItemRecord& i : file.items)
        requireCommitment(i.order, i.line);
    for (const ChangeOrderRecord& c : file.changeOrders)
        requireCommitment(c.order, c.line);
    // A change order in the file has passed requireCommitment above, so its items need only the
    // pair of order and change order, not another look at the commitment.
    for (const ChangeOrderItemRecord& i : file.changeOrderItems)
        if (!changeOrdersInFile.count({ upper(i.order), upper(i.changeOrder) })
            && !changeOrders->FindKey({ i.order, i.changeOrder }))
            throw EImportRefused(
                QStringLiteral(
                    "%1 line %2: change order %3 of commitment %4 is neither in the file nor in job cost.")
                    .arg(name, QString::number(i.line), i.changeOrder.trimmed(), i.order.trimmed()));

    for (const CommitmentRecord& c : file.commitments) {
        editOrAppend(*commitments, { QStringLiteral("SUB") }, { c.order });
        commitments->FieldByName(QStringLiteral("STYPE")).SetValue(c.type);
        commitments->FieldByName(QStringLiteral("SDESC")).SetValue(c.description);
        commitments->FieldByName(QStringLiteral("SVENDOR")).SetValue(c.vendor);
        setDate(*commitments, QStringLiteral("SDATE"), c.date);
        commitments->FieldByName(QStringLiteral("SCMMTED")).SetValue(c.committed ? 1 : 0);
        commitments->Post();
    }
    for (const CommitmentItemRecord& i : file.items) {
        editOrAppend(*items, { QStringLiteral("ISUB"), QStringLiteral("ITEM") }, { i.order, i.item });
        items->FieldByName(QStringLiteral("IDESC")).SetValue(i.description);
        items->Post();
    }
    for (const ChangeOrderRecord& c : file.changeOrders) {
        editOrAppend(
            *changeOrders, { QStringLiteral("USUB"), QStringLiteral("USCO") }, { c.order, c.changeOrder });
        changeOrders->FieldByName(QStringLiteral("UDESC")).SetValue(c.description);
        changeOrders->FieldByName(QStringLiteral("USTATUS")).SetValue(c.status);
        changeOrders->Post();
    }
    for (const ChangeOrderItemRecord& i : file.changeOrderItems) {
        editOrAppend(*changeOrderItems,
            { QStringLiteral("UISUB"), QStringLiteral("UISCO"), QStringLiteral("UITEM") },
            { i.order, i.changeOrder, i.item });
        // Units and amount overwrite what the row holds and are not added to it, so importing the
        // same file again does not double them.
        changeOrderItems->FieldByName(QStringLiteral("UIUNITS")).SetValue(i.units);
        changeOrderItems->FieldByName(QStringLiteral("UIAMT")).SetValue(i.amount);
        changeOrderItems->Post();
    }
    transaction.Commit();
    // The counts are records read, with no split between added and replaced. The path goes in
    // last, so a percent sign and digit in a folder name are not taken as the placeholder of a
    // later value.
    return QStringLiteral(
        "Imported %1 commitments, %2 commitment items, %3 change orders and %4 change-order items from %5.")
        .arg(file.commitments.size())
        .arg(file.items.size())
        .arg(file.changeOrders.size())
        .arg(file.changeOrderItems.size())
        .arg(QDir::toNativeSeparators(path));
}

}

/*
 * Adds the invoices of a text file to the new-invoice table after looking each one up in the
 * ledger. Two databases are open at once: the master one is only read, for vendors and posted
 * invoices, and the new-invoice one is written under the transaction. Checking and writing share
 * one loop, so the single Commit after it is what makes the import all or nothing.
 */
#include "host/tasks/InvoiceImportTask.h"

#include <QDir>
#include <QFileInfo>

#include "host/HostLedgerFiles.h"
#include "host/import/ImportLine.h"
#include "host/import/InvoiceImportFile.h"
#include "host/tasks/HostTaskContext.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace InvoiceImportTask {

QString run(const HostTaskContext& context)
{
    const QString path = context.importFile(QStringLiteral("APInv.txt"));
    const QString name = QFileInfo(path).fileName();
    const InvoiceImportFile file = InvoiceImportFile::read(path, context.dateStyle);
    const QString base = context.ledgerBase(QStringLiteral("APM"));
    context.requireLedgerFolder(
        QStringLiteral("APM"), QStringLiteral("master_APM"), QStringLiteral("accounts-payable"));
    // Both folders are checked before either database is opened.
    context.requireLedgerFolder(
        QStringLiteral("APM"), QStringLiteral("New_API"), QStringLiteral("accounts-payable"));
    const QByteArray key = context.installation.ownerNameKey();

    HostLedgerFiles::LedgerDatabase master(base, QStringLiteral("master_APM"), key);
    const std::unique_ptr<TtbTable> vendors = master.openForReading(QStringLiteral("MASTER_APM_R9"));
    const std::unique_ptr<TtbTable> posted = master.openForReading(QStringLiteral("MASTER_APM_R1"));
    HostLedgerFiles::LedgerDatabase fresh(base, QStringLiteral("New_API"), key);
    TransactionGuard transaction(fresh.database());
    const std::unique_ptr<TtbTable> newInvoices = fresh.openForWriting(QStringLiteral("NEW_API_R1"));

    int lines = 0;
    // A refusal at the third invoice comes when two are already posted; they are not kept, since
    // the exception leaves before Commit.
    for (const InvoiceRecord& invoice : file.invoices) {
        if (!vendors->FindKey({ invoice.vendor }))
            throw EImportRefused(QStringLiteral("%1 line %2: vendor %3 does not exist in accounts payable.")
                                     .arg(name, QString::number(invoice.line), invoice.vendor.trimmed()));
        // newInvoices also holds the rows this loop has posted, so an invoice that stands twice in
        // the file is refused at its second record.
        if (posted->FindKey({ invoice.vendor, invoice.invoice })
            || newInvoices->FindKey({ invoice.vendor, invoice.invoice }))
            throw EImportRefused(
                QStringLiteral("%1 line %2: invoice %3 of vendor %4 is already in accounts payable.")
                    .arg(name, QString::number(invoice.line), invoice.invoice.trimmed(),
                        invoice.vendor.trimmed()));
        newInvoices->Append();
        newInvoices->FieldByName(QStringLiteral("OIVND")).SetValue(invoice.vendor);
        newInvoices->FieldByName(QStringLiteral("OIINV")).SetValue(invoice.invoice);
        newInvoices->Post();
        // Counted for the message only.
        lines += static_cast<int>(invoice.lines.size());
    }
    transaction.Commit();
    return QStringLiteral("Imported %1 invoices with %2 distribution lines from %3.")
        .arg(file.invoices.size())
        .arg(lines)
        .arg(QDir::toNativeSeparators(path));
}

}

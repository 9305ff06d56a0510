/*
 * Looks a vendor up and, when the code is new, adds it from details the user enters. run takes its
 * steps in a fixed order: code, lookup, right, window, check of the details, and only then a
 * transaction with a second lookup and the insert. describe formats an existing row for the
 * message, and check tests the details against the field sizes before the write.
 */
#include "host/tasks/VendorEntryTask.h"

#include "host/HostKeys.h"
#include "host/HostLedgerFiles.h"
#include "host/tasks/HostTaskContext.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace {

const QString PayablesLedgerFolder = QStringLiteral("master_APM");
const QString Vendors = QStringLiteral("MASTER_APM_R9");
constexpr int AddVendorsOption = 4100;

QString describe(TtbTable& vendor)
{
    auto text = [&](const char* field) {
        return vendor.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
    };
    // City, state and zip form one part; simplified closes the gap a blank one leaves, and
    // removeAll drops the empty parts. Name Acme, city Reno, no state, zip 89501 and nothing else
    // gives "Acme, Reno 89501".
    QStringList parts { text("VNAME"), text("VADDR1"), text("VADDR2"),
        QStringList { text("VCITY"), text("VSTATE"), text("VZIP") }.join(u' ').simplified(), text("VPHONE") };
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void requireFits(const QString& label, const QString& text, int size)
{
    // Text of exactly size characters passes.
    if (text.size() > size)
        throw Exception(QStringLiteral("The vendor's %1 is longer than %2 characters.").arg(label).arg(size));
}

void check(const HostVendorDetails& d)
{
    if (d.name.trimmed().isEmpty())
        throw Exception(QStringLiteral("A vendor needs a name."));
    requireFits(QStringLiteral("name"), d.name, 30);
    requireFits(QStringLiteral("first address line"), d.address1, 33);
    requireFits(QStringLiteral("second address line"), d.address2, 33);
    requireFits(QStringLiteral("city"), d.city, 30);
    requireFits(QStringLiteral("state"), d.state, 4);
    requireFits(QStringLiteral("zip code"), d.zip, 10);
    requireFits(QStringLiteral("phone"), d.phone, 15);
    if (d.type < 1 || d.type > 5)
        throw Exception(QStringLiteral("%1 is not a vendor type.").arg(d.type));
}

}

namespace VendorEntryTask {

QString run(const HostTaskContext& context)
{
    if (context.taskArguments.isEmpty() || context.taskArguments.first().trimmed().isEmpty())
        throw Exception(QStringLiteral("The vendor entry needs a vendor code."));
    // The length is tested on the key form, the same text that the lookups use and VENDOR stores.
    const QString code = HostKeys::vendor(context.taskArguments.first());
    if (code.size() > 10)
        throw Exception(QStringLiteral("The vendor code %1 is longer than 10 characters.").arg(code));
    context.requireLedgerFolder(
        QStringLiteral("APM"), PayablesLedgerFolder, QStringLiteral("accounts-payable"));
    HostLedgerFiles::LedgerDatabase ledger(
        context.ledgerBase(QStringLiteral("APM")), PayablesLedgerFolder, context.installation.ownerNameKey());
    {
        // The enclosing block releases this read-only table before the window opens, so it is not
        // held while the user types.
        const std::unique_ptr<TtbTable> vendors = ledger.openForReading(Vendors);
        if (vendors->FindKey({ code }))
            return QStringLiteral("Vendor %1: %2").arg(code.trimmed(), describe(*vendors));
    }
    // The right is asked for only once the code proves new, so a user without it can still view
    // existing vendors.
    if (!context.userMay(QStringLiteral("AP"), AddVendorsOption))
        throw ETaskDenied(
            QStringLiteral("Vendor %1 does not exist, and the accounting user %2 may not add vendors.")
                .arg(code.trimmed(), context.userId));
    if (context.ui == nullptr)
        throw Exception(
            QStringLiteral("Vendor %1 does not exist. A new vendor is entered in the vendor entry window, "
                           "which needs a display.")
                .arg(code.trimmed()));
    const std::optional<HostVendorDetails> details = context.ui->enterNewVendor(code);
    // Cancelling is a normal end with its own message, not an exception.
    if (!details)
        return QStringLiteral("Vendor %1 was not added.").arg(code.trimmed());
    check(*details);

    TransactionGuard transaction(ledger.database());
    const std::unique_ptr<TtbTable> vendors = ledger.openForWriting(Vendors);
    // No transaction was open while the user typed, so the code may have been added since the
    // first lookup.
    if (vendors->FindKey({ code }))
        throw Exception(QStringLiteral("Vendor %1 has just been added by someone else.").arg(code.trimmed()));
    vendors->Append();
    const std::pair<const char*, QVariant> fields[]
        = { { "VENDOR", code }, { "VNAME", details->name.trimmed() }, { "VADDR1", details->address1 },
              { "VADDR2", details->address2 }, { "VCITY", details->city }, { "VSTATE", details->state },
              { "VZIP", details->zip }, { "VPHONE", details->phone }, { "VTYPE", details->type } };
    for (const auto& [field, value] : fields)
        vendors->FieldByName(QString::fromLatin1(field)).SetValue(value);
    vendors->Post();
    transaction.Commit();
    return QStringLiteral("Vendor %1 added: %2.").arg(code.trimmed(), details->name.trimmed());
}

}

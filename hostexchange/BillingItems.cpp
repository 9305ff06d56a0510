/*
 * Copies the item master into the host's standard billing items, matched by billing code.
 * SendItemsToBilling walks the items, finds each one's row through a case-folded key list, and
 * lets writeItemFields fill the row whether it is edited or appended. The caller sets the table
 * state and the ITEM key and does the Post; the helper touches only the remaining fields. The
 * counts gathered on the way become the text of BillingItemsMessage.
 */
#include "hostexchange/BillingItems.h"

#include <QDate>
#include <QTime>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/OwnerNameWrite.h"
#include "data/host/UKQBLDM.h"
#include "inventory/ItemMasterRules.h"
#include "platform/core/Errors.h"
#include "platform/db/CaseFoldedKeys.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace hostexchange {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::text;

    // The owner-name record type of the standard billing items.
    constexpr int standardItemRecordType = 4;

    double unitPrice(const TtbTable& items, BillingUnitPrice price)
    {
        // UnitCost leaves the switch for the shared return, as would a value outside the enum, so
        // the price falls back to the most recent cost.
        switch (price) {
        case BillingUnitPrice::UserField3:
            return number(items, "m1");
        case BillingUnitPrice::UserField4:
            return number(items, "m2");
        case BillingUnitPrice::UnitCost:
            break;
        }
        return number(items, "mostrecentcost");
    }

    // The fields of a standard billing item that follow the item; ITEM and
    // a stored GL account are left to the caller.
    void writeItemFields(TtbTable& standard, const TtbTable& items, const QString& revenueAccount,
        BillingUnitPrice price, bool adding)
    {
        const QString itemClass = text(items, "class").trimmed();
        fieldOf(standard, "IDESC").SetAsString(text(items, "itemdescription").left(30));
        fieldOf(standard, "ITYPEA").SetAsString(itemClass.isEmpty() ? QStringLiteral("None") : itemClass);
        fieldOf(standard, "ISNDCB").SetAsInteger(1);
        fieldOf(standard, "ICTYPE").SetAsInteger(2);
        fieldOf(standard, "IEXSTA").SetAsString(QStringLiteral("Taxable"));
        // On an update an account already in the row is kept, so one changed in the host survives
        // the next send; a blank one is filled.
        if (adding || text(standard, "IGLACCT").trimmed().isEmpty())
            fieldOf(standard, "IGLACCT").SetAsString(revenueAccount);
        fieldOf(standard, "IEMETH").SetAsInteger(1);
        fieldOf(standard, "IUOM").SetAsString(text(items, "stockinguom").trimmed());
        fieldOf(standard, "IUCOST").SetAsFloat(number(items, "mostrecentcost"));
        fieldOf(standard, "IUPRICE").SetAsFloat(unitPrice(items, price));
        fieldOf(standard, "IOSTAMP").SetAsString(UserID);
        fieldOf(standard, "IDSTAMP").SetAsDate(QDate::currentDate());
        const QTime now = QTime::currentTime();
        // Rebuilt from hours, minutes and seconds to drop the milliseconds: 14:05:09.730 is stored
        // as 14:05:09.
        fieldOf(standard, "ITSTAMP").SetValue(QTime(now.hour(), now.minute(), now.second()));
    }

}

QString MakeBillingReference(TtbDatabase& database, const QString& itemCode)
{
    return inventory::NewBillingCode(database, itemCode);
}

bool ItemsWithoutBillingReference(TtbDatabase& database)
{
    TtbTable items(&database);
    OpenTableOn(items, "itmmastr");
    // The first item with a blank reference ends the search; an empty item table gives false.
    for (; !items.Eof(); items.Next())
        if (text(items, "reference").trimmed().isEmpty())
            return true;
    return false;
}

BillingItemsResult SendItemsToBilling(TtbDatabase& database, TKQBLDM& billing, VendorSession& session,
    BillingUnitPrice price, const std::function<void(int, int)>& progress)
{
    TtbTable items(&database);
    OpenTableOn(items, "itmmastr", "itemcode");
    TtbTable classes(&database);
    OpenTableOn(classes, "icclass", "class");
    TtbTable& standard = billing.BILLINGSTANDARDITEMS;
    // Lives until the function returns, so it covers every write in the loop.
    const OwnerNameWrite write(
        session, billing.HostBLSFolder + QStringLiteral("Standard.bls"), standard, standardItemRecordType);

    BillingItemsResult result;
    CaseFoldedKeys standardByItem(standard, QStringLiteral("ITEM"));
    const int total = items.RecordCount();
    int done = 0;
    for (; !items.Eof(); items.Next()) {
        // done is passed before it is raised: three items report (0, 3), (1, 3) and (2, 3), but
        // not (3, 3).
        if (progress)
            progress(done++, total);
        const QString reference = text(items, "reference").trimmed();
        const QString itemClass = text(items, "class").trimmed();
        // A blank or unknown class leaves the account empty instead of stopping the send.
        const QString revenueAccount = !itemClass.isEmpty() && classes.FindKey({ itemClass })
            ? FormatGLBase(text(classes, "revaccount"))
            : QString();
        if (standardByItem.Locate(reference)) {
            // This branch stands outside the try block below, so an error here leaves the
            // function, unlike one while adding.
            standard.Edit();
            writeItemFields(standard, items, revenueAccount, price, false);
            standard.Post();
            ++result.updated;
            continue;
        }
        try {
            standard.Append();
            fieldOf(standard, "ITEM").SetAsString(reference);
            writeItemFields(standard, items, revenueAccount, price, true);
            standard.Post();
            // Keeps the key list in step with the table: a later item with the same reference, in
            // whatever case, then finds and updates this row, where it would otherwise be appended
            // again.
            standardByItem.AddCurrent();
            ++result.added;
        } catch (const std::exception&) {
            // The host refused this record; the message counts it and the
            // other items are still sent.
            if (fieldaccess::editing(standard))
                standard.Cancel();
            ++result.notAdded;
        }
    }
    return result;
}

QString BillingItemsMessage(const BillingItemsResult& result)
{
    QString message = QStringLiteral("Send Items to Billing Complete. \n") + QString::number(result.updated)
        + QStringLiteral(" items were updated.\n") + QString::number(result.added)
        + QStringLiteral(" items were added.");
    if (result.notAdded > 0)
        message += QLatin1Char('\n') + QString::number(result.notAdded)
            + QStringLiteral(" items could not be added.");
    return message;
}

}

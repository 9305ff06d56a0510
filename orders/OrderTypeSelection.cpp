/*
 * Works out which order types the current user may create, which of them is chosen at first, and
 * the number and type a new order gets. The constructor combines the company's switches with the
 * user's; the chosen type then decides, through NumberingMethodOf, whether a job or a location
 * must be asked for. A caller checks ClosesWithoutShowing and goes on to AssignWithoutShowing, or
 * shows the dialog and passes its entries to Accept. Both end in AssignOrderNumber, which shares
 * the global NumberingJob with the numbering functions.
 */
#include "orders/OrderTypeSelection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/OrderRecords.h"
#include "platform/settings/Registry.h"

namespace orders {

namespace {

// The program's file name is part of the key, so a renamed executable has its own default
// location.
QString orderEntryKey()
{
    return QStringLiteral("\\Software\\Quorvel\\")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral("\\POEntry");
}

const QString defaultLocationValue = QStringLiteral("DefaultLoc");

QString numbered(const char* name, int type) { return QLatin1String(name) + QString::number(type); }

}

NumberingMethod NumberingMethodOf(int type)
{
    // Points at the global settings instead of copying them, so each call sees their present
    // values.
    const QString* texts[] = { &POAssignMethod1, &POAssignMethod2, &POAssignMethod3, &POAssignMethod4 };
    // Guards the index below; type 0, which chosen_ holds when a user has no allowed type, ends
    // here as None.
    if (type < 1 || type > kOrderTypeCount)
        return NumberingMethod::None;
    bool isNumber = false;
    const int method = texts[type - 1]->trimmed().toInt(&isNumber);
    // Text that is not a number, or a number outside the enum's range, gives None, so the cast
    // below only meets values within that range.
    if (!isNumber || method < int(NumberingMethod::PurchaseOrderSequence)
        || method > int(NumberingMethod::TypeSequence))
        return NumberingMethod::None;
    return NumberingMethod(method);
}

QString DefaultOrderLocation()
{
    TRegistry registry;
    // Opened for reading only, so asking does not create the key; until a location has been saved
    // the answer is empty.
    return registry.OpenKeyReadOnly(orderEntryKey()) ? registry.ReadString(defaultLocationValue) : QString();
}

void SaveDefaultOrderLocation(const QString& location)
{
    TRegistry registry;
    registry.OpenKey(orderEntryKey(), true);
    registry.WriteString(defaultLocationValue, location);
}

OrderTypeSelection::OrderTypeSelection(const QString& typedOrderNumber)
    : typedOrderNumber_(typedOrderNumber)
{
    bool companyUses[kOrderTypeCount] = {};
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("poctrl"));
        control.Open();
        control.First();
        // Both a separator and an increment length of at least 1 are needed; otherwise the job
        // panel stays hidden even under JobSequence.
        jobNumbering_ = !control.FieldByName(QStringLiteral("jobsep")).AsString().isEmpty()
            && control.FieldByName(QStringLiteral("jobinclength")).AsInteger() >= 1;
        for (int type = 1; type <= kOrderTypeCount; ++type)
            companyUses[type - 1] = control.FieldByName(numbered("usepo", type)).AsBoolean();
    }

    if (!UserID.isEmpty()) {
        TtbTable& users = GFDM->Users;
        const TableScope scope(users);
        // A user id without a record leaves the list of allowed types empty; the company's
        // switches alone are not enough for a named user.
        if (!users.FindKey({ UserID }))
            return;
        for (int type = 1; type <= kOrderTypeCount; ++type)
            if (companyUses[type - 1] && users.FieldByName(numbered("potype", type)).AsBoolean())
                allowed_ << type;
        const int preferred = users.FieldByName(QStringLiteral("defaultpotype")).AsInteger();
        // With types 1 and 2 allowed, a preference of 3 falls back to 1. With none allowed,
        // value(0) gives 0, which is no order type.
        chosen_ = allowed_.contains(preferred) ? preferred : allowed_.value(0);
        return;
    }
    for (int type = 1; type <= kOrderTypeCount; ++type)
        if (companyUses[type - 1])
            allowed_ << type;
    // Without a user id, a company that has switched on no type gets all four. This does not apply
    // to a named user, whose list may stay empty.
    if (allowed_.isEmpty())
        allowed_ = { OrderType::PurchaseOrder, OrderType::Blanket, OrderType::UnitRate, OrderType::Subcontract };
    chosen_ = allowed_.first();
}

bool OrderTypeSelection::JobPanelShown() const
{
    return jobNumbering_ && NumberingMethodOf(chosen_) == NumberingMethod::JobSequence;
}

bool OrderTypeSelection::LocationPanelShown() const
{
    return NumberingMethodOf(chosen_) == NumberingMethod::FromLocation;
}

bool OrderTypeSelection::ClosesWithoutShowing() const
{
    // With a single type and neither panel there is nothing left to ask. An empty list does not
    // count, so the dialog is then shown.
    return allowed_.size() == 1 && !JobPanelShown() && !LocationPanelShown();
}

const OrderTypeResult& OrderTypeSelection::AssignWithoutShowing()
{
    // Checks nothing and passes no job or location, so it belongs after ClosesWithoutShowing has
    // answered true.
    AssignOrderNumber({}, {});
    result_.OrderNumberAssigned = true;
    return result_;
}

const OrderTypeResult& OrderTypeSelection::Accept(const QString& job, const QString& location)
{
    // Both checks run before result_ is touched or a number is taken, so after a refusal the user
    // can correct the field and accept again.
    if (JobPanelShown() && job.trimmed().isEmpty())
        throw EOrderTypeEntry(EOrderTypeEntry::Field::Job, QStringLiteral("Job Number cannot be blank."));
    if (LocationPanelShown() && location.trimmed().isEmpty())
        throw EOrderTypeEntry(EOrderTypeEntry::Field::Location, QStringLiteral("Location cannot be blank."));
    result_.NewOrderLocation = location;
    AssignOrderNumber(job, location);
    result_.OrderNumberAssigned = true;
    return result_;
}

void OrderTypeSelection::AssignOrderNumber(const QString& job, const QString& location)
{
    QString number = typedOrderNumber_;
    // A number the user typed is used as it stands, and no numbering sequence is asked.
    if (number.isEmpty()) {
        // Cleared before numbering so that the job of an earlier order does not reach result_ when
        // the method sets none.
        NumberingJob.clear();
        switch (NumberingMethodOf(chosen_)) {
        case NumberingMethod::PurchaseOrderSequence:
            // Draws from the purchase order sequence whatever type is chosen, whereas TypeSequence
            // below uses the chosen type's own: a unit rate order asks for type 1 here and type 3
            // there.
            number = NextOrderNumber(OrderType::PurchaseOrder, false);
            break;
        case NumberingMethod::FromLocation:
            number = NextLocationOrderNumber(location.isEmpty() ? CtlDefaultLocation : location, false);
            break;
        case NumberingMethod::FromUser:
            number = NextUserOrderNumber(false);
            break;
        case NumberingMethod::JobSequence:
            number = NextJobOrderNumber(FormatJob(job), false);
            break;
        case NumberingMethod::TypeSequence:
            number = NextOrderNumber(chosen_, false);
            break;
        // The number stays empty, yet both callers still set OrderNumberAssigned, so that flag
        // alone does not show that there is a number.
        case NumberingMethod::None:
            break;
        }
    }
    result_.NewOrderNumber = number;
    result_.NewOrderType = chosen_;
    result_.NumberingJob = NumberingJob;
}

}

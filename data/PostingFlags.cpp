#include "data/PostingFlags.h"

#include <functional>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"

namespace {

QString flagField(int flag) { return QStringLiteral("post") + QString::number(flag); }

// Runs change on USERPOST's record in edit state inside one GFDATA
// transaction; change returns whether to post. Returns what change returned.
bool changeFlags(TGFDM& module, const std::function<bool(TtbTable&)>& change)
{
    TransactionGuard transaction(module.GFDATA);
    TtbTable& flags = module.Locks;
    const TableScope scope(flags);
    flags.First();
    flags.Edit();
    if (!change(flags)) {
        flags.Cancel();
        return false;
    }
    flags.Post();
    transaction.Commit();
    return true;
}

}

QString PostingInProgressMessage()
{
    return QStringLiteral("Posting to accounting is currently in progress. Please try again shortly.");
}

QString ImportCommitRefusal(const QString& importName)
{
    return QStringLiteral("Posting to accounting is currently in progress. \"") + importName
        + QStringLiteral("\" was unable to automatically commit the imported orders.");
}

QString PostingFlagRefusal(int flag)
{
    switch (flag) {
    case PostingFlag::SendOrders:
        return QStringLiteral(
            "You cannot access posting at this time. Another user is currently posting orders.");
    case PostingFlag::SendInvoices:
        return QStringLiteral(
            "You cannot access posting at this time. Another user is currently posting invoices.");
    case PostingFlag::SendInventoryCosts:
        return QStringLiteral(
            "You cannot access posting at this time. Another user is currently posting inventory.");
    case PostingFlag::ImportOrders:
        return QStringLiteral("You cannot access \"Importing Orders\" at this time. Another user is "
                              "currently importing orders.");
    case PostingFlag::DataFolderSettings:
        return QStringLiteral("You cannot access \"Data Folder Settings\" at this time. Another user is "
                              "currently accessing it.");
    case PostingFlag::UserSettings:
        return QStringLiteral(
            "You cannot access User Settings at this time. Another user is currently accessing it.");
    case PostingFlag::CustomDescriptions:
        return QStringLiteral(
            "You cannot access Custom Descriptions at this time. Another user is currently accessing it.");
    case PostingFlag::CloseOrders:
        return QStringLiteral(
            "Close orders is can only be used by one workstation at a time and is already in use.");
    default:
        return {};
    }
}

bool PostingFlagSet(TGFDM& module, int flag)
{
    const TableScope scope(module.Locks);
    return !module.Locks.IsEmpty() && module.Locks.FieldByName(flagField(flag)).AsInteger() == 1;
}

bool ClaimPostingFlag(TGFDM& module, int flag)
{
    return changeFlags(module, [&](TtbTable& flags) {
        TField& field = flags.FieldByName(flagField(flag));
        if (field.AsInteger() == 1)
            return false;
        field.SetAsInteger(1);
        return true;
    });
}

void ReleasePostingFlag(TGFDM& module, int flag)
{
    changeFlags(module, [&](TtbTable& flags) {
        flags.FieldByName(flagField(flag)).SetAsInteger(0);
        return true;
    });
}

void ClearAllPostingFlags(TGFDM& module)
{
    changeFlags(module, [](TtbTable& flags) {
        for (int flag = 1; flag <= PostingFlag::Count; ++flag)
            flags.FieldByName(flagField(flag)).SetAsInteger(0);
        return true;
    });
}

void RefuseWhilePosting(TGFDM& module, std::initializer_list<int> flags, const QString& refusal)
{
    for (const int flag : flags) {
        if (PostingFlagSet(module, flag)) {
            dialogs().showMessage(refusal);
            throw EAbort();
        }
    }
}

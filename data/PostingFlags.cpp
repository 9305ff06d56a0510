#include "data/PostingFlags.h"

#include <optional>

#include "data/DocumentLocks.h"
#include "data/Sessions.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"

namespace {

const QString holderField = QStringLiteral("userid");

QString flagField(int flag) { return QStringLiteral("post") + QString::number(flag); }

bool ownSession(const QString& session) { return session.compare(SessionUserName, Qt::CaseInsensitive) == 0; }

// The flag's value in USERPOST's record (positioned on it); 0 when the file
// is empty.
int flagValue(TtbTable& flags, int flag)
{
    return flags.IsEmpty() ? 0 : flags.FieldByName(flagField(flag)).AsInteger();
}

// Positions UserLocks (open) on the row naming the flag's holder; false when
// there is none.
bool findHolder(TGFDM& module, int flag)
{
    return module.UserLocks.FindKey({ DocumentType::PostingFlagHolder, flagField(flag) });
}

enum class FlagHolder { None, ThisSession, OtherSession };

// Who holds a set flag: this session, another whose session record is still
// locked by its program, or none (no holder recorded, or one that is gone).
// Inside the caller's GFDATA transaction.
FlagHolder holderOf(TGFDM& module, int flag)
{
    const TableScope scope(module.UserLocks);
    if (!findHolder(module, flag))
        return FlagHolder::None;
    const QString holder = module.UserLocks.FieldByName(holderField).AsString();
    if (ownSession(holder))
        return FlagHolder::ThisSession;
    return SessionIsAlive(module, holder) ? FlagHolder::OtherSession : FlagHolder::None;
}

// Sets the flag to value in USERPOST's record (made when the file is empty)
// and records this session as its holder, or forgets the holder for 0.
void writeFlag(TGFDM& module, int flag, int value)
{
    TtbTable& flags = module.Locks;
    const TableScope scope(flags);
    flags.First();
    flags.Edit();
    flags.FieldByName(flagField(flag)).SetAsInteger(value);
    flags.Post();

    TtbTable& holders = module.UserLocks;
    const TableScope holderScope(holders);
    const bool recorded = findHolder(module, flag);
    if (value == 0) {
        if (recorded)
            holders.Delete();
        return;
    }
    if (recorded) {
        holders.Edit();
    } else {
        holders.Append();
        holders.FieldByName(QStringLiteral("doctype")).SetAsInteger(DocumentType::PostingFlagHolder);
        holders.FieldByName(QStringLiteral("docid")).SetAsString(flagField(flag));
    }
    holders.FieldByName(holderField).SetAsString(SessionUserName);
    holders.Post();
}

// Reads the flag inside one GFDATA transaction: decide is told whether it
// is set and who holds it, and returns the value to write, or nothing to
// leave it.
template <typename Decide> void changeFlag(TGFDM& module, int flag, Decide&& decide)
{
    TransactionGuard transaction(module.GFDATA);
    bool set = false;
    {
        const TableScope scope(module.Locks);
        module.Locks.First();
        set = flagValue(module.Locks, flag) == 1;
    }
    const std::optional<int> value = decide(set, set ? holderOf(module, flag) : FlagHolder::None);
    if (!value)
        return;
    writeFlag(module, flag, *value);
    transaction.Commit();
}

}

QString PostingInProgressMessage()
{
    return QStringLiteral("Posting to accounting is currently in progress. Please try again shortly.");
}

QString PostingRolledBackMessage()
{
    return QStringLiteral("An error occurred during posting and the database has been rolled back.");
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
    case PostingFlag::ImportReceipts:
        return QStringLiteral("You cannot access \"Import Receipts\" at this time. Another user is "
                              "currently importing receipts.");
    case PostingFlag::ImportInventory:
        return QStringLiteral("You cannot import into the inventory at this time. Another user is currently "
                              "importing issues, price lists or items.");
    default:
        return {};
    }
}

bool PostingFlagSet(TGFDM& module, int flag)
{
    {
        const TableScope scope(module.Locks);
        if (flagValue(module.Locks, flag) != 1)
            return false;
    }
    // Set: by a running session, or left by one that is gone, which is
    // cleared now; inside a caller's transaction of the workstation store
    // (an order import's number claims) it is only read.
    if (module.GFDATA.InTransaction())
        return holderOf(module, flag) != FlagHolder::None;
    bool running = false;
    changeFlag(module, flag, [&running](bool set, FlagHolder holder) -> std::optional<int> {
        running = holder != FlagHolder::None;
        if (set && !running)
            return 0;
        return std::nullopt;
    });
    return running;
}

bool ClaimPostingFlag(TGFDM& module, int flag)
{
    bool claimed = false;
    changeFlag(module, flag, [&claimed](bool, FlagHolder holder) -> std::optional<int> {
        if (holder != FlagHolder::None)
            return std::nullopt;
        claimed = true;
        return 1;
    });
    return claimed;
}

void ReleasePostingFlag(TGFDM& module, int flag)
{
    changeFlag(module, flag, [](bool set, FlagHolder holder) -> std::optional<int> {
        if (!set || holder == FlagHolder::OtherSession)
            return std::nullopt;
        return 0;
    });
}

void ClearAllPostingFlags(TGFDM& module)
{
    TransactionGuard transaction(module.GFDATA);
    TtbTable& flags = module.Locks;
    const TableScope scope(flags);
    flags.First();
    flags.Edit();
    for (int flag = 1; flag <= PostingFlag::Count; ++flag)
        flags.FieldByName(flagField(flag)).SetAsInteger(0);
    flags.Post();
    transaction.Commit();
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

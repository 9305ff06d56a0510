#include "data/DocumentLocks.h"

#include "data/LockHandler.h"
#include "data/Sessions.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"

namespace {

const QString userIdField = QStringLiteral("userid");
const QString userLocksDescription = QStringLiteral("user locks");
// Tries of a claim that lost the race to a claim released again at once.
constexpr int claimAttempts = 3;

}

QString ChangeOrderDocumentId(const QString& orderNumber, const QString& changeOrderNumber)
{
    return orderNumber.trimmed() + QLatin1Char('-') + changeOrderNumber.trimmed();
}

QString SupplierInvoiceDocumentId(const QString& vendorCode, const QString& invoiceNumber)
{
    return vendorCode.trimmed() + QLatin1Char('-') + invoiceNumber.trimmed();
}

QString DocumentInUseMessage(const QString& documentName, const QString& holder)
{
    return QStringLiteral("The current ") + documentName
        + QStringLiteral(" is being processed on another workstation by user ") + holder
        + QStringLiteral(".\nYou cannot commit it at this time.");
}

std::optional<QString> TGFDM::ClaimDocument(int documentType, const QString& documentId)
{
    if (documentType == DocumentType::Receipt && documentId.trimmed().isEmpty())
        return std::nullopt;
    const auto scope = openClaims();
    for (int attempt = 1;; ++attempt) {
        if (findClaim(documentType, documentId)) {
            const QString holder = UserLocks.FieldByName(userIdField).AsString();
            if (holder == SessionUserName)
                return std::nullopt;
            if (SessionIsAlive(*this, holder))
                return holder;
            // The holder's program ended without releasing its claim (it was
            // killed, or its machine stopped): the claim is free and replaced.
            removeCurrentClaim();
        }
        UserLocks.Append();
        UserLocks.FieldByName(userIdField).SetAsString(SessionUserName);
        UserLocks.FieldByName(QStringLiteral("doctype")).SetAsInteger(documentType);
        UserLocks.FieldByName(QStringLiteral("docid")).SetAsString(documentId);
        try {
            UserLocks.Post();
            return std::nullopt;
        } catch (const EDatabaseError& error) {
            // Another workstation claimed it between the look-up and the append:
            // the key refused ours, and the holder is read again.
            UserLocks.Cancel();
            if (error.status() != BtrieveStatus::DuplicateKey || attempt == claimAttempts)
                throw;
        }
    }
}

std::unique_ptr<TableScope> TGFDM::openClaims()
{
    // Opening reads the first claims, so it waits out a busy store as well.
    return RetryBusyRead(
        UserLocks, userLocksDescription, [this] { return std::make_unique<TableScope>(UserLocks); });
}

bool TGFDM::findClaim(int documentType, const QString& documentId)
{
    return RetryBusyRead(UserLocks, userLocksDescription, [&] {
        return UserLocks.FindKey({ documentType, documentId });
    });
}

void TGFDM::removeCurrentClaim()
{
    try {
        UserLocks.Delete();
    } catch (const EDatabaseError& error) {
        // Another workstation replaced the dead claim first: its own claim
        // then refuses the append, and is read again.
        if (error.status() != BtrieveStatus::KeyNotFound)
            throw;
    }
}

std::optional<QString> TGFDM::ClaimHolder(int documentType, const QString& documentId)
{
    const auto scope = openClaims();
    if (!findClaim(documentType, documentId))
        return std::nullopt;
    const QString holder = UserLocks.FieldByName(userIdField).AsString();
    if (holder != SessionUserName && !SessionIsAlive(*this, holder))
        return std::nullopt;
    return holder;
}

QStringList TGFDM::ClaimedByOthers(int documentType, const QString& from, const QString& to)
{
    const auto scope = openClaims();
    return RetryBusyRead(UserLocks, userLocksDescription, [&] {
        QStringList claimed;
        UserLocks.SetRange({ documentType, from }, { documentType, to });
        try {
            for (; !UserLocks.Eof(); UserLocks.Next()) {
                const QString holder = UserLocks.FieldByName(userIdField).AsString();
                if (holder != SessionUserName && SessionIsAlive(*this, holder))
                    claimed << UserLocks.FieldByName(QStringLiteral("docid")).AsString();
            }
        } catch (...) {
            // The table serves every other claim of the session.
            UserLocks.CancelRange();
            throw;
        }
        UserLocks.CancelRange();
        return claimed;
    });
}

void TGFDM::LockDocument(int documentType, const QString& documentId, const QString& documentName)
{
    if (const std::optional<QString> holder = ClaimDocument(documentType, documentId)) {
        dialogs().showMessage(DocumentInUseMessage(documentName, *holder));
        throw EAbort();
    }
}

void TGFDM::releaseClaim(int documentType, const QString& documentId)
{
    if (findClaim(documentType, documentId)
        && UserLocks.FieldByName(userIdField).AsString().compare(SessionUserName, Qt::CaseInsensitive) == 0)
        UserLocks.Delete();
}

void TGFDM::UnlockDocument(int documentType, const QString& documentId)
{
    const auto scope = openClaims();
    releaseClaim(documentType, documentId);
}

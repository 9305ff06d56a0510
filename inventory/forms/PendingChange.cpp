/*
 * Tries the store first and asks the user only when Post throws; the caller learns of a refusal to
 * discard through EAbort.
 */
#include "inventory/forms/PendingChange.h"

#include <QString>

#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

void StoreOrAskToDiscard(TDataSet& table, const QString& silentReason)
{
    if (!fieldaccess::editing(table))
        return;
    QString reason;
    try {
        table.Post();
        return;
    } catch (const EAbort&) {
        // Caught ahead of Exception, so a silent refusal is explained in the caller's words.
        reason = silentReason;
    } catch (const Exception& refusal) {
        reason = refusal.message();
    }
    if (dialogs().confirmYesNo(
            reason + QStringLiteral("\r\rDiscard this change and close the window?"), MessageKind::Warning)) {
        table.Cancel();
        return;
    }
    throw EAbort();
}

#include "returns/RANumbering.h"

#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"

namespace {

const QString nextNumberField = QStringLiteral("ranextno");
const QString nextLineField = QStringLiteral("ranextlineno");

// Cancels a claimed control record when a step fails, so it is free again.
void CancelPending(TtbTable& table)
{
    if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
        table.Cancel();
}

qint64 TakeLineNumber(TtbTable& control)
{
    control.Refresh();
    control.First();
    control.Edit();
    try {
        TField& field = control.FieldByName(nextLineField);
        const qint64 number = field.AsLargeInt() == 0 ? 1 : field.AsLargeInt();
        field.SetAsInteger(number + 1);
        control.Post();
        return number;
    } catch (...) {
        CancelPending(control);
        throw;
    }
}

}

QString FormatRANumber(qint64 number)
{
    return QStringLiteral("RA") + QString(QStringLiteral("000000000000") + QString::number(number)).right(10);
}

namespace {

QString DrawRANumber(TQZDM& module)
{
    TtbTable headers(&module.KQDATA);
    headers.SetTableName(QStringLiteral("raheader"));
    headers.Open();
    TtbTable& control = module.POCtl;
    const TableScope scope(control);
    control.First();
    control.Edit();
    try {
        TField& next = control.FieldByName(nextNumberField);
        if (next.AsLargeInt() < 1)
            next.SetAsInteger(1);
        QString candidate;
        do {
            candidate = FormatRANumber(next.AsLargeInt());
            next.SetAsInteger(next.AsLargeInt() + 1);
        } while (headers.FindKey({ candidate }));
        control.Post();
        return candidate;
    } catch (...) {
        CancelPending(control);
        throw;
    }
}

}

QString NextRANumber(TQZDM& module)
{
    // A store another workstation keeps busy, met while reading as well as
    // writing, is waited for through the control file's lock handler.
    return RetryBusyRead(
        module.POCtl, QStringLiteral("control file"), [&module] { return DrawRANumber(module); });
}

qint64 NextRALineNo(TQZDM& module)
{
    // A table of its own: no error handler between the record manager and
    // the retry below, so that only a held record or a busy store is tried
    // again.
    TtbTable control(&module.KQDATA);
    control.SetTableName(QStringLiteral("poctrl"));
    for (;;) {
        for (int tried = 0; tried < kRALineNumberTries; ++tried) {
            try {
                if (!control.Active())
                    control.Open();
                return TakeLineNumber(control);
            } catch (const EDatabaseError& error) {
                if (error.status() != BtrieveStatus::RecordInUse)
                    throw;
            }
        }
        if (!dialogs().confirmYesNo(QStringLiteral("network is busy. Try again?")))
            throw EAbort();
    }
}

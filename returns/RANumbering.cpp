#include "returns/RANumbering.h"

#include "data/LockHandler.h"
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

QString NextRANumber(TQZDM& module)
{
    // Reads that meet a store another workstation keeps busy are retried as
    // the control record's edit is.
    TtbTable headers(&module.KQDATA);
    headers.SetTableName(QStringLiteral("raheader"));
    RetryBusyRead(headers, QStringLiteral("RA header"), [&headers] { headers.Open(); });
    TtbTable& control = module.POCtl;
    const bool wasOpen = control.Active();
    RetryBusyRead(control, QStringLiteral("control file"), [&control] {
        if (control.Active())
            control.Refresh();
        else
            control.Open();
        control.First();
    });
    try {
        control.Edit();
        TField& next = control.FieldByName(nextNumberField);
        if (next.AsLargeInt() < 1)
            next.SetAsInteger(1);
        QString candidate;
        bool taken = true;
        while (taken) {
            candidate = FormatRANumber(next.AsLargeInt());
            next.SetAsInteger(next.AsLargeInt() + 1);
            taken = RetryBusyRead(
                headers, QStringLiteral("RA header"), [&] { return headers.FindKey({ candidate }); });
        }
        control.Post();
        if (!wasOpen)
            control.Close();
        return candidate;
    } catch (...) {
        CancelPending(control);
        if (!wasOpen)
            control.Close();
        throw;
    }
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

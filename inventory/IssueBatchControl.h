#pragma once
// The rules behind the stock issue batch windows: the list of open batches,
// New, Open, Post, Delete, and the posting journal's Post, Reserve and
// UnReserve, with their refusals and questions. Holds what the control,
// entry and journal windows share while the control window is open: the
// batch being worked on, the batch whose journal was printed (only a print
// to the printer or a file counts; it lets that batch post, once) and the
// journal's design name.
//
// Messages and questions go through the dialog service; a refusal changes
// nothing.

#include <functional>

#include <QDate>
#include <QString>

#include "inventory/PrintedListing.h"
#include "platform/db/Table.h"

class TQZDM;

namespace inventory {

// The status text of the batch list ("Open" ... "Partially Posted"), blank
// for any other value.
QString IssueBatchStatusText(int status);

class IssueBatchControl final {
public:
    // Opens the batch table, listing the batches neither posted nor deleted,
    // positioned on the last.
    explicit IssueBatchControl(TQZDM& module);

    TQZDM& Module() const { return module_; }
    // The list: batches with status other than 1 and 2.
    TtbTable Batches;

    // The batch being worked on.
    int BatchNumber = 0;
    PrintedListing JournalPrinted;
    QString JournalDesignName;
    // A failed line's own message with batch and line (the error log).
    std::function<void(const QString& message)> LogError = [](const QString&) {};

    // New batch "Create": a batch in status Open of the current user; it
    // becomes the batch worked on. Returns its number.
    int CreateBatch(const QString& description, const QDate& transactionDate, const QDate& accountingDate);
    // Open: the refusals by status and the question about a claimed batch;
    // true when the batch is claimed and its entry window is to be shown.
    bool OpenBatch();
    // The entry window closed: count and value stored, claim released.
    void CloseBatch();
    // Post on the control window: true when the posting journal is to be
    // shown (its design name read from journal kind 14).
    bool ConfirmPost();
    // Delete with its questions; a Reserved batch's reservations are
    // released with its lines, all in one transaction.
    void DeleteBatch();

    // The journal's operations on the current batch. PostIssueBatch returns
    // false when it refused before doing anything (the journal not printed, a
    // reserved batch left as it was), so that the journal stays open for the
    // print it waits for. Each reads the batch's stored status first: a
    // batch another workstation posted, deleted, reserved or unreserved
    // meanwhile is named in a message and nothing is changed (a posting
    // asks nothing about it).
    bool PostIssueBatch();
    void ReserveIssueBatch();
    void UnreserveIssueBatch();

    // The current batch's status and number.
    int Status() const;
    int CurrentNumber() const;
    void Refresh();

    // Called inside each line's transaction after its last write (tests).
    std::function<void()> LineWritten = [] {};

private:
    void refuseWhileSending() const;
    // Reserves (sign 1) or unreserves (sign -1) the batch worked on and says
    // done; a batch another workstation changed first is named and left.
    void changeReservation(int sign, const QString& done);
    void locateBatch(int batch);

    TQZDM& module_;
};

}

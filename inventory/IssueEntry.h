#pragma once
// The rules of the stock issue entry window (TIssues) over the lines of one
// batch: the field checks and what a changed field sets, the steps of saving
// a line with its availability check, the pending LIFO/FIFO quantity a saved
// line holds, carry-down of marked columns, item sets, and the count and
// value the batch keeps when the window closes. The pricing and accounts of
// a line are the issue line rules every writer shares (StockIssueLines).
//
// Checks raise their message as an Exception (the application-wide handler
// shows it); a question answered No or Cancel ends silently (EAbort).

#include <functional>
#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include "platform/db/Table.h"

namespace inventory {

class IssueBatchControl;

// What the availability check decided about a quantity in stocking units.
struct IssueAvailability {
    bool enough = true;
    double onHand = 0;
    // lifofifopending for LIFO and FIFO items, reservedqty for the others.
    double committed = 0;
    bool layered = false;
    // "You currently have ..." with the ending for the case; empty when enough.
    QString text;
};

// The stock available for quantity (stocking units) of item at location.
// building: a set is being built (LIFO/FIFO shortages reduce instead).
IssueAvailability CheckIssueAvailability(
    const QString& item, const QString& location, double quantity, bool building);

// The fields of an issue line the entry window checks before it stores
// one, as the line will be stored (codes in key form).
struct IssueLineFacts {
    QString item, location, job, costCode, category, equipment, equipCostCode;
    double quantity = 0;
};

// The first check of a whole line the entry window refuses it by, with the
// field it concerns: a blank item or location, a quantity of 0 (allowed
// while a set is built), a job without cost code or (with standard
// categories) category, equipment without its cost code, a job and
// equipment on one line. Nothing when the line passes. The stock import
// holds its lines to the same.
struct IssueLineRefusal {
    const char* field;
    QString message;
};
std::optional<IssueLineRefusal> CheckIssueLine(const IssueLineFacts& line, bool building);

class IssueEntry final {
public:
    explicit IssueEntry(IssueBatchControl& control);

    // The lines of the batch being worked on (key batch, counter).
    TtbTable Lines;

    // The batch date (default issue date of new lines).
    QDate BatchDate;
    // Fields whose column title is marked "*": new lines take the carried value.
    QSet<QString> CarriedFields;
    bool CarryReady = false;
    // Spares the next save its availability check.
    bool SkipAvailability = false;

    // Window hooks: the add-job dialog (true when added), showing the debit
    // and credit columns, moving the grid to a column.
    std::function<bool(const QString& job)> AddJob;
    std::function<bool(const QString& job, const QString& extra)> AddExtra;
    std::function<void()> ShowAccountColumns = [] {};
    std::function<void(const QString& field)> FocusColumn = [](const QString&) {};

    // Locates the batch being worked on: Exception "Batch Number not Set"
    // when it is missing.
    void Open();
    // Finish: a line with an item is saved, one without discarded; the
    // batch's count and value stored and its claim released.
    void Close();
    // "&Delete Line": asks, or discards a line being inserted.
    void DeleteLine();
    // The note of the current line for the memo dialog (a blank note becomes
    // one space); the line is put into edit.
    QString BeginNote();
    void SetNote(const QString& note);

    bool BuildingSet() const { return building_; }

private:
    void bindFields();
    void validate(const char* field, const std::function<void(TField&)>& check);
    void change(const char* field, const std::function<void(TField&)>& step);
    void quietly(const std::function<void()>& step);
    void setLine(const char* field, const QVariant& value);
    QString line(const char* field) const;
    double number(const char* field) const;

    void newLine(TDataSet& lines);
    void itemChosen();
    // The line's values after a change of what prices it.
    void recalc();
    void beforePost(TDataSet& lines);
    void afterPost(TDataSet& lines);
    void beforeEdit(TDataSet& lines);
    void afterCancel(TDataSet& lines);
    void beforeDelete(TDataSet& lines);
    void checkAvailability();
    void offerSet();

    IssueBatchControl& control_;
    QHash<QString, QVariant> carried_;
    bool quiet_ = false;
    bool itemChanged_ = false;
    bool building_ = false;
    // The saved line now in edit gave its pending quantity back.
    bool pendingTaken_ = false;
};

}

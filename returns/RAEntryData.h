#pragma once
// The return authority entry's data and header rules, apart from its window:
// the RA header and its lines, the window's state shared with the line rules
// (RALineRules), the header handlers (vendor with its address, job with its
// delivery address, numbering, the edit guard) and the operations of the
// window's buttons: new, moves, commit and uncommit, delete, and the copy of
// an order's lines. Runs without a display; what the rules ask of the window
// goes through RAEntryView, whose default does nothing.
//
// Every refusal is an exception whose message the user sees, or a silent
// EAbort; the record keeps its previous value.

#include <functional>
#include <memory>

#include <QString>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "returns/RALineRules.h"

class TtbDatabase;

// What the header rules ask of the window.
class RAEntryView {
public:
    virtual ~RAEntryView() = default;
    virtual void ShowGeneralPage() { }
    virtual void FocusVendor() { }
    virtual void SetNewButtonsEnabled(bool enabled) { (void)enabled; }
    // The vendor details dialog (summary vendors open it at once).
    virtual void OpenVendorDetails() { }
    // The header shown changed: number, status, totals, commit caption.
    virtual void HeaderChanged() { }
};

class RAEntryData final {
public:
    // Assumes the central data module (QZDM) exists; the host ledger modules
    // are used when present. Prepares the tables and their handlers; opens nothing.
    RAEntryData(TtbDatabase& database, RAEntryView& view);
    ~RAEntryData();
    RAEntryData(const RAEntryData&) = delete;
    RAEntryData& operator=(const RAEntryData&) = delete;

    TtbTable RAHeader, RADetail;
    TDataSource dsRAHeader { &RAHeader };
    TDataSource dsRADetail { &RADetail };

    RAState State;
    // What the line rules ask of the window; set before Open.
    RALineHooks LineHooks;
    std::unique_ptr<RALineRules> LineRules;

    // The host's vendor entry for a vendor not set up (ends the change with
    // EAbort). Default: AddVendorInHost.
    std::function<void(const QString& vendor)> AddVendor;

    // Opens the tables, reads the return types, attaches the line rules and
    // starts a new RA.
    void Open();
    // Stores a pending line (an empty one is dropped) and header.
    void CloseDown();

    QString RANumber() const;
    int Status() const;

    // New: a new header (RA date and return date today, status 1) unless one
    // is being edited or inserted.
    void NewRA();
    // Stores a pending line and header; an empty new RA is dropped.
    void SavePending();
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    // Moves to a stored RA (the search list); a new header is cancelled first.
    bool ShowRA(const QString& number);
    // Entering the line grid: page General, a header being edited or inserted stored.
    void LineGridEnter();

    // The Commit button: commits an open RA, uncommits a committed one. Each
    // decides on the status stored at the moment of the change. Returns
    // whether the status changed.
    bool CommitClick();
    // "Unco&mmit" for status 2, else "&Commit".
    static QString CommitCaption(int status);

    // The Delete button: deletes an open RA with its lines, their notes and
    // file links and the RA's file links, in one transaction, then starts a
    // new RA. Returns whether it was deleted. A failed write rolls every file
    // back and reaches the caller.
    bool DeleteRA();

    // Before the order lookup: refuses an RA that is not open and stores a
    // pending header.
    void PrepareCopy();
    // Copies every line of the order into the RA with the return type of
    // that name (ignoring case; none when no type has it), in one
    // transaction. progress(done, total) after each line. A failure rolls
    // back, shows "An error has occurred during copying.  Your database has
    // been rolled back." and returns false.
    bool CopyFromOrder(const QString& ponumber, const QString& returnTypeName,
        const std::function<void(int done, int total)>& progress = {});

    // Header handlers.
    void RAHeaderNewRecord();
    void RAHeaderBeforeEdit();
    void RAHeaderBeforePost();
    void RAHeaderAfterScroll();
    void RAHeadervendorValidate(TField& field);
    void RAHeadervendorChange(TField& field);
    void RAHeaderjobValidate(TField& field);
    void RAHeaderjobChange(TField& field);

private:
    void SetUpHandlers();
    void CopyVendorAddress(const QString& vendor);
    bool HeaderPending() const;
    // Re-reads the header's stored record into edit; false (nothing held)
    // when its stored status is not expected.
    bool EditAtStoredStatus(int expected);

    TtbDatabase& database_;
    RAEntryView& view_;
};

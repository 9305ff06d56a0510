#pragma once
// The invoice window's data and rules, apart from the window: its tables and
// state switches, the header handlers (duplicate numbers in Purchasing and in
// the host's payables, vendor, dates and terms), the invoice's document lock,
// the receipts on the invoice, navigation, the record guards of its tables
// and TAPInv.RecalcTotals. The rules of lines typed on the invoice are
// InvoiceLineRules. Runs without a display; what the rules ask of the window
// goes through APInvView, whose default does nothing.
//
// Refusals are exceptions whose message the user sees (Exception), or a
// silent EAbort; the record keeps its state.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "platform/db/DataSource.h"
#include "invoices/InvoiceTotals.h"
#include "platform/db/Table.h"

class TtbDatabase;
class InvoiceConfirmation;
class InvoiceAddons;
class InvoiceLineRules;

// What the rules ask of the window.
class APInvView {
public:
    virtual ~APInvView() = default;
    // The header was stored, cancelled or another invoice is shown: the
    // boxes, buttons, status and totals follow it.
    virtual void ShowInvoice() { }
    // The receipt box shows number.
    virtual void ShowReceiptNumber(const QString& number) { (void)number; }
    virtual void FocusField(const QString& field) { (void)field; }
    // The invoice-line grid's column footers (field name, sum).
    virtual void ShowFooters(const std::map<QString, double>& sums) { (void)sums; }
    // Suspends (false) and resumes (true) the screen updates of the lines.
    virtual void SetLinesUpdating(bool updating) { (void)updating; }
    // The hourglass while posting, unposting or deleting writes (true) and
    // gone again (false), before any message of the run is shown.
    virtual void ShowHourglass(bool shown) { (void)shown; }
};

class APInvData final {
public:
    // Assumes QZDM and GFDM exist; the host's ledgers are used when their
    // modules are present. Prepares tables and handlers; opens nothing.
    APInvData(TtbDatabase& database, APInvView& view);
    ~APInvData();
    APInvData(const APInvData&) = delete;
    APInvData& operator=(const APInvData&) = delete;

    // APINHead: the invoices (vendor + number order); APINDetail, APINTrans,
    // APINAddons, APINAtch: those of the invoice shown; RecHeader: the
    // vendor's posted receipts open for invoicing (type 1); RecTrans: the
    // lines of the receipt in the receipt box; INVTAX: tax rows; APInvCheck
    // and APInvList: every invoice (duplicate checks, the invoice list); APCtl: the counters.
    TtbTable APINHead, APINDetail, APINTrans, APINAddons, APINAtch, RecHeader, RH2, RecTrans, INVTAX,
        APInvCheck, APInvList, APCtl;
    TDataSource dsAPINHead { &APINHead };
    TDataSource dsAPINDetail { &APINDetail };
    TDataSource dsAPINTrans { &APINTrans };
    TDataSource dsAPINAtch { &APINAtch };
    TDataSource dsRecHeader { &RecHeader };
    TDataSource dsRecTrans { &RecTrans };
    TDataSource dsAPInvList { &APInvList };
    TDataSource dsINVTAX { &INVTAX };

    // The host's vendor entry for a vendor not set up (ends the change with
    // EAbort). Default: AddVendorInHost.
    std::function<void(const QString& vendor)> AddVendor;
    // The vendor picker: the chosen code, or nothing. Default: nothing.
    std::function<std::optional<QString>()> PickVendor = [] { return std::optional<QString>(); };

    // --- state (kept for the window's life) ---------------------------------
    bool FieldEventsOff = false;
    bool BatchUpdate = false;
    bool Posting = false;
    bool Unposting = false;
    bool WindowActivated = false;
    // Receipt mode shows the receipt lines; invoice mode the invoice lines.
    bool ReceiptMode = true;
    QDate RememberedInvoiceDate;
    QString TermsCode;
    QString DefaultUOMText;

    InvoiceLineRules& Lines() { return *lineRules_; }
    // The confirmation of receipt lines and the invoice lines' tax operations.
    InvoiceConfirmation& Confirmation() { return *confirmation_; }
    APInvView& View() { return view_; }
    InvoiceAddons& Addons() { return *addons_; }

    // --- opening and closing ---------------------------------------------------
    // Opens the tables (tax rows only with the host's tax interface) and
    // starts a new invoice.
    void Open();
    // Finish: releases this session's claim, stores a header in edit or
    // insert that has a vendor and a number, cancels one without.
    void CloseDown();

    // --- the invoice -----------------------------------------------------------
    QString Vendor() const;
    QString InvoiceNumber() const;
    bool IsPosted() const;
    // Claims the invoice shown (not while posting).
    void LockInvoice();
    // "Record a New Invoice", "&New", F11: a header being edited with a
    // vendor and a number is stored first; one without stays in edit.
    void StartNewInvoice();
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    // The invoice chosen in the invoice list. Returns whether it is shown.
    bool GoToInvoice(const QString& vendor, const QString& invoiceNumber);
    // The invoice list's search on the vendor column: a whole number is
    // tried right-justified to 10 characters, then with a leading blank fewer
    // at a time; other text as typed, then with 1 to 9 leading blanks. Moves
    // APInvList to the first vendor beginning with the text (any case);
    // returns whether one was found.
    bool SearchInvoiceList(const QString& typed);
    // Stores a header in edit and puts it back into edit.
    void PostHeaderEdits();
    // Stores a header being edited or inserted when it has a vendor and a
    // number (leaving the header for the receipts or lines, a new invoice).
    void PostPendingHeader();
    // The refusals of a change to the invoice's receipts or add-ons:
    // sent, posted, voided.
    void CheckInvoiceChangeable() const;
    // The mode button: receipt mode <-> invoice mode. To invoice mode
    // recalculates the totals.
    void ToggleMode();

    // --- receipts on the invoice ------------------------------------------------
    // "Add Receipts to Invoice": claims the invoice and refuses what
    // cannot take receipts; switches to receipt mode.
    void PrepareAddReceipts();
    // TAPInv.AddReceipt: adds a posted type-1 receipt of the vendor (exact
    // number); any other does nothing. Returns whether it was added or shown.
    bool AddReceipt(const QString& receiptNumber);
    // TAPInv.MarkLinesOnInvoice: conftt of each line of the receipt shown.
    void MarkLinesOnInvoice();
    // Shows the receipt's lines in RecTrans.
    void ShowReceiptLines(const QString& receiptNumber);
    // "Delete receipt from invoice" of the receipt shown in the list, after
    // the question naming it; that receipt's lines are unconfirmed, its
    // invoice lines and link removed, in one action. Returns whether it was
    // removed.
    bool DeleteReceipt();

    // --- rules ------------------------------------------------------------------
    // TAPInv.ApplyTerms: due date, discount date and discount from the terms
    // code (ARTERMS), else from the host vendor's payment settings.
    void ApplyTerms(const QString& termsCode);
    // TAPInv.RecalcTotals: spreads the add-ons and totals the invoice. Reads
    // the lines and add-ons once and writes only lines whose shares change,
    // in one transaction with the header (or in the caller's transaction). A failure rolls the lines back,
    // leaves the header's stored totals, restores the switches and travels on.
    void RecalcTotals();
    // The receipt grid's menu: shortdescription of the order line with that
    // polineno when exactly one exists, else empty.
    QString OrderLineShortDescription(qint64 orderLineNumber) const;
    // The number of writes RecalcTotals made to lines last time (benchmarks).
    int LastRecalcLineWrites = 0;

private:
    void SetUpTables(TtbDatabase& database);
    void SetUpHandlers();
    void SettleNewHeader();
    bool HasInvoiceLine(qint64 receiptLineNumber) const;
    bool InvoiceExistsInPurchasing(const QString& vendor, const QString& number);
    // The figures the totals read of each line of the invoice, in the lines'
    // order, with the place of each when places is given.
    std::vector<InvoiceLineFigures> ReadLineFigures(std::vector<TBookmark>* places);

    void APINHeadNewRecord(TDataSet& header);
    void APINHeadBeforeEdit(TDataSet& header);
    void APINHeadBeforePost(TDataSet& header);
    void APINHeadBeforeDelete(TDataSet& header);
    void APINHeadBeforeScroll(TDataSet& header);
    void APINHeadAfterScroll(TDataSet& header);
    void APINHeadCalcFields(TDataSet& header);
    void invoicenoValidate(TField& field);
    void supplierValidate(TField& field);
    void supplierChange(TField& field);
    void invdateChange(TField& field);

    APInvView& view_;
    std::unique_ptr<InvoiceLineRules> lineRules_;
    std::unique_ptr<InvoiceConfirmation> confirmation_;
    std::unique_ptr<InvoiceAddons> addons_;
    // The invoice whose claim this session may hold.
    QString shownVendor_, shownNumber_;
    bool newInvoicePending_ = false;
};

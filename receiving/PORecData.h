#pragma once
// The receipt window's data and header rules, apart from the window: its
// tables, state flags and remembered dates, the header handlers (numbering,
// the receipt claim, vendor, dates, invoice number, document type), the
// operations of its buttons and RecalcReceiptTotals. Runs without a display;
// what the rules ask of the window goes through PORecView, whose default
// does nothing.
//
// Refusals are exceptions whose message the user sees (Exception), or a
// silent EAbort; the field keeps its previous value.

#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QString>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class ReceiptAddons;
class ReceiptDocuments;
class ReceiptLineRules;
class ReceiptReturnLines;
class TtbDatabase;

// What the header rules ask of the window.
class PORecView {
public:
    virtual ~PORecView() = default;
    // The receipt box shows number; "Find Receipt" is enabled once a receipt has one.
    virtual void ShowReceiptNumber(const QString& number) { (void)number; }
    virtual void FocusVendor() { }
    // The totals band and the status of the receipt shown.
    virtual void ShowReceipt() { }
    // The document list moved: the line panel, the blanket band and the
    // commands that depend on the document's type.
    virtual void ShowDocument() { }
    // The express panel's current column (the field being typed in).
    virtual QString ExpressColumn() const { return {}; }
    // The order-line grids show what an entry changed.
    virtual void RefreshLines() { }
    // The tax split of the current receipt line (the distribution dialog).
    virtual void DistributeLineTax() { }
};

// "Voided", "Posted" or "Pending".
QString ReceiptStatusText(bool posted, bool voided);
// The document type text of a RECDETAIL potype: 2 "Blanket Order", 3 "Unit
// Rate Order", 4 "Subcontract Order", 5 "Return", else "Purchase Order".
QString ReceiptDocumentTypeText(int potype);

// The status text of an order: 1 "Pending", 2 "Committed", 3 "Receipt in
// Progress", 4 "Partially Received", 5 "Complete", 6 "Void".
QString OrderStatusText(int postatus);
// The type text of an order's potype (empty counts as 1): 2 "Blanket Order",
// 3 "Unit Rate Order", 4 "Subcontract Order", anything else "Purchase Order".
QString OrderTypeText(const QString& potype);

// "Value Remaining" of an order line: 0 for a completed line, else
// revextendedvalue + taxamount - valuereceived - valuereceived x taxRate / 100
// (taxRate 0 without the tax interface or a group).
double OrderLineValueRemaining(
    bool completed, double revExtendedValue, double taxAmount, double valueReceived, double taxRate);

// How an order-line cell is drawn: a line completed by an earlier receipt on
// the button-face colour; a blank code cell (job, equipment, equipment cost
// code, cost code, GL account) without its mask's separators.
struct OrderLineCellLook {
    bool completedEarlier = false;
    bool blankCode = false;
};
OrderLineCellLook OrderLineCellLookOf(
    const QString& field, const QString& text, bool completed, bool completedThisTran);

// The picture of an order line's "Cpt^" column (CmpCB): completed by this
// receipt, by an earlier one, or not complete.
inline constexpr int kLineNotComplete = 3;
inline constexpr int kLineCompletedEarlier = 4;
inline constexpr int kLineCompletedHere = 5;
int OrderLineCompletionImage(bool completed, bool completedThisTran);

// The order-line fields "Hide Receipt Values" hides and withdraws: values,
// rates, the GL account and the tax columns.
const QStringList& OrderLineValueFields();

// The blanket band of a blanket order: "Blanket Value" (blanketamt),
// "Blanket Used" (porevisedamt) and "Blanket Balance" (their difference).
struct BlanketFigures {
    double value = 0;
    double used = 0;
    double Balance() const { return value - used; }
};

// The express panel's columns for an order of type potype ("field\twidth\ttitle"):
// quantity and unit always, the values unless hideValues, "Percent ~Complete"
// only for subcontract orders (4), the tax only with taxInUse.
QStringList ExpressColumns(int potype, bool hideValues, bool taxInUse);
// F1 topics by column of the order-line grid and of the express panel; 0
// for a column without its own topic.
int OrderLineColumnHelpContext(const QString& field);
int ExpressColumnHelpContext(const QString& field);

class PORecData final {
public:
    // Assumes QZDM and GFDM exist; the host's vendors and taxes are used
    // when their modules are present. Prepares tables and handlers; opens nothing.
    PORecData(TtbDatabase& database, PORecView& view);
    ~PORecData();
    PORecData(const PORecData&) = delete;
    PORecData& operator=(const PORecData&) = delete;

    // RecHeader: the pending receipts; RH2: every receipt (the receipt list);
    // RecDetail, RecTrans, RecAddons: those of the receipt shown; RecTax: the
    // rows of the current receipt line; APINHead: the invoices (duplicate
    // invoice numbers); APINTran: the invoice lines posting writes; Terms:
    // the payment terms.
    // PODetail: the lines of the current document's order (the order-line grid).
    TtbTable RecHeader, RH2, RecDetail, RecTrans, RecAddons, RecTax, APINHead, APINTran, Terms, PODetail;
    // POHeader: the receipt vendor's committed orders that are neither
    // complete nor void; RAHeader: its return authorities of status 2-4;
    // RADetail: the lines of the current document's return authority;
    // APINDetail, APINAddons: the invoice documents and add-ons posting
    // writes; ICTrans: the stock transactions; APCtl: the line counters.
    TtbTable POHeader, RAHeader, RADetail, APINDetail, APINAddons, ICTrans, APCtl;
    // POH: every order (adding and removing orders, their status); RAH:
    // every return authority.
    TtbTable POH, RAH;
    TDataSource dsRecHeader { &RecHeader };
    TDataSource dsRH2 { &RH2 };
    TDataSource dsRecDetail { &RecDetail };
    TDataSource dsRecTrans { &RecTrans };
    TDataSource dsRecTax { &RecTax };
    TDataSource dsPODetail { &PODetail };
    TDataSource dsRADetail { &RADetail };
    TDataSource dsPOHeader { &POHeader };
    TDataSource dsRAHeader { &RAHeader };

    // The host's vendor entry for a vendor not set up (ends the change with
    // EAbort). Default: AddVendorInHost.
    std::function<void(const QString& vendor)> AddVendor;

    // The vendor picker ("Vendor Lookup"): the chosen vendor code, or nothing
    // when cancelled. Default: nothing.
    std::function<std::optional<QString>()> PickVendor = [] { return std::optional<QString>(); };
    // The user may enter orders ("Enter &Orders" is enabled). Default: true.
    std::function<bool()> MayEnterOrders = [] { return true; };
    // "&Edit PO" opens the order card, which adds lines to a blanket order:
    // it needs the right to enter orders, as order entry does, and a user
    // who may see the receipt's values.
    bool MayEditOrder() const { return !HideReceiptValues && MayEnterOrders(); }

    // --- state ---------------------------------------------------------------
    bool NewReceiptPending = false;
    bool LoadingReceiptLines = false;
    bool ReceiveAllActive = false;
    bool ReceiptRecalcActive = false;
    bool LineRecalcActive = false;
    bool ReceiptZoomOpen = false;
    bool ReceiptWindowActivated = false;
    bool InLineCalc = false;
    bool HideReceiptValues = false;
    bool ReceiptPostingActive = false;
    // The dates a new receipt starts with: the last entered.
    QDate RememberedRecDate, RememberedInvoiceDate, RememberedAcctDate;
    // Copied at opening for posting and automatic change orders.
    bool AutoCOPO = false, AutoCOSub = false, COAutoCommit = false, ShowCODlg = false;
    double MinCOValue = 0, MaxAutoCOValue = 0;
    QString DefaultUOMText;
    // The user's override limits of received quantities and values.
    double OverrideLimits[4] = { 0, 0, 0, 0 };
    // "Backorder Control": 0 "Prompt", 1 "Always", 2 "Never".
    int BackorderChoice = 0;
    // The current order's approver while receive-all runs.
    QString ReceiveAllApprovalID;
    PORecView& View() { return view_; }
    // The order-line rules and the documents of the receipt.
    ReceiptLineRules& Lines() { return *lines_; }
    ReceiptDocuments& Documents() { return *documents_; }
    // The add-on charges of the receipt.
    ReceiptAddons& Addons() { return *addons_; }
    // The lines of the current document when it is a return authority.
    ReceiptReturnLines& ReturnLines() { return *returnLines_; }
    // Whether vendor is a host vendor (as given).
    bool HostVendorExists(const QString& vendor) const;
    // Refills the working fields of the current document's lines.
    void LoadReceiptLines();
    // The units of the current order line's item (the unit lists).
    QStringList ItemUnits() const;
    // The approvalID of an order (blank when it is not on file).
    QString OrderApprovalID(const QString& orderNumber);

    // --- opening and closing -----------------------------------------------------
    // Reads the settings, opens the tables and inserts a new receipt.
    void Open();
    // Stores a header in edit, releases this session's first receipt claim.
    void CloseDown();

    // The user's "PORec" settings: "Backorder" (the "Backorder Control"
    // choice 0-2; 0 when missing or unreadable) and "Express" (open the
    // express panel).
    static int BackorderSetting();
    static bool ExpressSetting();
    // The "Make Permanent" writes of those two settings.
    static void SaveBackorderSetting(int choice);
    static void SaveExpressSetting(bool open);
    // The express panel's width (Software\Quorvel\PO, "PORecExpress",
    // "Width"). When none is saved: 340 with the tax interface, else 275, or
    // the width its columns need (columnsWidth) where that is more, so that
    // a first opening hides none of them.
    static int ExpressWidth(int columnsWidth = 0);
    static void SaveExpressWidth(int width);
    // Labels, edit masks and offer of the order-line fields: the host terms
    // and the company's captions; columns of host features that are missing
    // and, with HideReceiptValues, the value columns are hidden and withdrawn
    // (tag 0). Run by Open.
    void PrepareOrderLineFields();
    // The company's default order-line columns of the receipt window: the
    // fields of PO.ini section "POrecDetail" that the order lines have, in
    // file order; empty without the file or the section.
    QStringList DefaultOrderLineColumns() const;
    // Whether PrepareOrderLineFields withdrew the order-line field: a saved
    // layout never brings it back.
    bool OrderLineFieldWithdrawn(const QString& name) const;
    // The return-type box: every return type in file order as its
    // description (" - cr" after a credit type's) + TAB + its code.
    QStringList ReturnTypeChoices() const;
    // The current document's type (RECDETAIL potype; 0 without a document).
    int CurrentDocumentType() const;
    // The blanket band's figures when the current document is a blanket order.
    std::optional<BlanketFigures> CurrentBlanket() const;

    // --- receipts ---------------------------------------------------------------------
    QString ReceiptNumber() const;
    // Claims the receipt shown for this session (LockReceipt).
    void LockReceipt();
    // "Uncomplete": the current order line, when this receipt completed it,
    // is reopened (completed and completedthistran cleared) and left in
    // edit. Returns whether it was.
    bool UncompleteLine();
    // Positions the receipt lines on the line of the current order line;
    // false when the receipt has none for it.
    bool LocateReceiptLine();
    // "Start a new receipt", "&New", F11.
    void StartNewReceipt();
    // The steps through the pending receipts, read again first.
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    // A row of the receipt list was chosen: shows it when it is pending or
    // posted (a posted receipt can only be unposted). Returns whether it is shown.
    bool ShowReceipt(const QString& number);
    // RefreshReceiptTables: every table of the window read again (other
    // workstations' changes, a rollback), the working fields reloaded.
    void RefreshReceiptTables();
    // The receipt views go back to the receipts being entered (after a
    // posted receipt was shown).
    void ShowPendingReceiptsOnly();
    // Before the receipt list drops down: a new header without vendor and
    // number is cancelled and the list read again.
    void FindReceiptDropDown();
    // Entering the order lines: the vendor's order being edited is stored,
    // so the lines never work against an unsaved order header.
    void OrderLinesEnter();

    // --- rules ---------------------------------------------------------------------------
    // Recomputes the receipt's totals and spreads its add-ons over its lines.
    void RecalcReceiptTotals();
    // What the receipt's own vendor charges in add-ons: those spread over the
    // lines and those that stand as lines of their own alike ("Addons Total").
    double OwnAddonsTotal();
    // paydate, discdate and discount from the terms of the order selected in
    // the receipt's documents, else from the host vendor.
    void SetReceiptTermsDates();
    // "..." beside the vendor: the picker; on OK the header is put into edit
    // and takes the chosen vendor.
    void VendorLstBtnClick();
    // The insurance check of a subcontract order being added (EAbort refuses it).
    void CheckSubcontractInsurance(const QString& orderNumber);

private:
    static void ReadReceiptsAgain(TtbTable& receipts);
    void SetUpTables(TtbDatabase& database);
    void SetUpHandlers();
    void ReadSettings();
    // Leaving a header being inserted: stored with vendor and number, else cancelled.
    void SettleNewHeader();
    // First, Prior, Next, Last: the new header settled and the receipts read again first.
    void StepThroughPendingReceipts(const std::function<void()>& step);

    // Line numbers: a new receipt or invoice line takes the next number, and
    // one stored without a number (below 1) takes one first.
    void RecTransNewRecord(TDataSet& line);
    void RecTransBeforePost(TDataSet& line);
    void APINTranNewRecord(TDataSet& line);
    void APINTranBeforePost(TDataSet& line);
    // A document stored on the receipt: its order is "Receipt in Progress".
    void RecDetailAfterPost(TDataSet& document);
    void RecHeaderBeforeInsert(TDataSet& header);
    void RecHeaderNewRecord(TDataSet& header);
    void RecHeaderBeforeEdit(TDataSet& header);
    void RecHeaderBeforePost(TDataSet& header);
    void RecHeaderAfterPost(TDataSet& header);
    void RecHeaderBeforeScroll(TDataSet& header);
    void RecHeaderAfterScroll(TDataSet& header);
    void RecHeadersupplierValidate(TField& field);
    void RecHeadersupplierChange(TField& field);
    void RecHeaderRecDateChange(TField& field);
    void RecHeaderinvoicedateChange(TField& field);
    void RecHeaderacctdateChange(TField& field);
    void RecHeaderReferenceValidate(TField& field);
    void RecHeaderTypeValidate(TField& field);
    // "Invoice Number already exists!" when the vendor has an invoice of that number (any case).
    void CheckOwnInvoiceNumber(const QString& reference);

    PORecView& view_;
    std::unique_ptr<ReceiptLineRules> lines_;
    std::unique_ptr<ReceiptDocuments> documents_;
    std::unique_ptr<ReceiptAddons> addons_;
    std::unique_ptr<ReceiptReturnLines> returnLines_;
    // Order-line fields withdrawn from display and from "Show/Hide Columns".
    QStringList withdrawnFields_;
    // The receipt whose claim this session may hold (released when leaving it).
    QString shownNumber_;
};

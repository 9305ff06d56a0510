#pragma once
// The order entry's data and header rules, apart from its window: the tables
// of "Enter Orders" (header, lines, totals scan, the order list, subcontract
// details, miscellaneous order data, vendor ship-to addresses), the window's
// state, the header handlers and the operations the window's buttons, keys and
// boxes call. Everything here runs without a display; what the rules ask of
// the window (a page shown, a control focused, a panel hidden) goes through
// POEntryView, whose default does nothing.
//
// Work done elsewhere reaches the rules through hooks with plain defaults:
// the order type selection and the order numbering (SelectOrderType,
// NextOrderNumber), the job price list of pricing (FindJobPriceList), the line
// rules (AttachLineRules, RecalcOrderTotals), the vendor details dialog
// (OpenVendorDetails), the host's vendor entry (AddVendor) and the host's
// job and extra dialogs (AddJob, AddExtra).
//
// Every refusal is an exception whose message the user sees (Exception), or a
// silent EAbort after a question; the record keeps its previous value.

#include <functional>

#include <QString>
#include <QStringList>

#include <memory>

#include "orders/POEntryFlags.h"
#include "orders/POLineRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;
struct AlternateAddress;

// What the header rules ask of the window.
class POEntryView {
public:
    virtual ~POEntryView() = default;
    virtual void ShowGeneralPage() { }
    virtual void FocusOrderNumber(bool selectText) { (void)selectText; }
    virtual void FocusVendor() { }
    // The order-number box shows text.
    virtual void ShowOrderNumber(const QString& text) { (void)text; }
    virtual void SetNewButtonsEnabled(bool enabled) { (void)enabled; }
    // Subcontract pages for type "4", the blanket panel for type "2".
    virtual void ShowTypePanels(const QString& potype) { (void)potype; }
    // The grid footer's Value, Tax and Gross Value.
    virtual void ShowFooterTotals(double value, double tax) { (void)value, (void)tax; }
    // Header and line data sources, grid and job picker usable.
    virtual void EnableEntry() { }
};

// The line hooks that answer from the host and the central data module:
// default GL account and tax group, host code existence, tax-group rates,
// the job budget check and the cost codes of item-set components. header
// and lines (POHEADER and its PODETAIL lines) must outlive the hooks.
void AddHostLineHooks(POLineHooks& hooks, const TDataSet& header, const TDataSet& lines);

// The outcome of the order type selection for a new order.
struct OrderTypeChoice {
    bool accepted = false;
    QString NewOrderNumber;
    QString NewOrderType = QStringLiteral("1");
    QString NewOrderLocation;
    QString NumberingJob;
    bool OrderNumberAssigned = false;
};

// The texts of the order type box: name + "\t" + the type code.
QStringList AllOrderTypeTexts();
// The code after the tab of a type text; "1" when there is none.
QString OrderTypeCodeOf(const QString& typeText);
// The name of a type code; "Purchase Order" for an empty or unknown code.
QString OrderTypeName(const QString& potype);

class POEntryData final {
public:
    // Assumes the central data module (QZDM) and the users-and-locks module
    // (GFDM) exist; the host ledger modules are used when present. Prepares
    // the tables and their handlers on database; opens nothing.
    POEntryData(TtbDatabase& database, POEntryView& view);
    ~POEntryData();
    POEntryData(const POEntryData&) = delete;
    POEntryData& operator=(const POEntryData&) = delete;

    TtbTable POHeader, PODetail, PODTotals, ListPO, poheadsd, pohmisc;
    TDataSource dsPOHeader { &POHeader };
    TDataSource dsPODetail { &PODetail };
    TDataSource dsListPO { &ListPO };

    // --- hooks ------------------------------------------------------------
    // The order type selection for a new order, given the typed number.
    // Default: accepted; the typed number (OrderNumberAssigned) or
    // NextOrderNumber; type DefaultOrderType, else "1".
    std::function<OrderTypeChoice(POEntryData& entry, const QString& typedNumber)> SelectOrderType;
    // A free order number. Default: the first whole number from one more than
    // the number of orders that is neither an order nor claimed.
    std::function<QString()> NextOrderNumber;
    // The price list of the vendor on the job; default: none.
    std::function<QString(const QString& vendor, const QString& job)> FindJobPriceList;
    // Called once the tables are open. Default: the order line rules
    // (LineRules) attach their handlers to PODetail.
    std::function<void(POEntryData& entry)> AttachLineRules;
    // The totals of the order into the header and the footer while the
    // totals bar is hidden. Default: the line rules' totals, or the header's
    // totals before the line rules are attached.
    std::function<void(POEntryData& entry)> RecalcOrderTotals;
    // The vendor details dialog for a one-time vendor; default: nothing.
    std::function<void(POEntryData& entry)> OpenVendorDetails;
    // The host's vendor entry for a vendor not set up (ends the change with
    // EAbort). Default: AddVendorInHost.
    std::function<void(const QString& vendor)> AddVendor;
    // Offers to add a job typed on a line that the host lacks; whether it was
    // added. Default: none (the job is not added).
    std::function<bool(const QString& job)> AddJob;
    // Offers to add an extra (key form) of a line's job that the host lacks;
    // whether it was added. Default: none (the extra is not added).
    std::function<bool(const QString& job, const QString& extra)> AddExtra;

    // What the line rules ask of the window (column focus, carried fields,
    // item entry, plain descriptions); set before Open, the data hooks are
    // added to them when the line rules attach.
    POLineHooks LineHooks;

    // The order line rules and the flags they share with the window.
    POEntryFlags LineFlags;
    std::unique_ptr<POLineRules> LineRules;

    // --- state --------------------------------------------------------------
    bool NumberOverrideAllowed = true;
    QString AssignedOrderNumber;
    int DefaultOrderType = 0;
    bool OrderNumberAssigned = false;
    QString TypedOrderNumber;
    bool NewOrderMode = false;
    bool Committing = false;
    bool Printing = false;
    QStringList AdviceMailQueue;
    bool RecalcEnabled = false;
    QString NewOrderLocation;
    // USERS allowpochg of the user (the order type box is enabled).
    bool OrderTypeChangeAllowed = true;
    // The texts the order type box offers, and the one it selects first.
    QStringList OrderTypeList;
    int OrderTypeIndex = 0;

    // --- opening and closing --------------------------------------------------
    // The user's settings (steps 11 and 12 of creation), opening of the
    // tables, then the blank order: the header in insert state.
    void Open();
    // The line being edited is posted, this session's lock row of the order
    // is deleted. Throws what the post throws.
    void CloseDown();

    // Offers the types of the user and the company (LoadOrderTypeList).
    void LoadOrderTypeList();

    // --- locks -----------------------------------------------------------------
    // Claims the current order (document type 1) for this session; refuses
    // with "The current order is already being processed on another
    // workstation by <name>.\nYou cannot modify it at this time.".
    void LockOrder();
    void LockOrderNumber(const QString& number);
    // Deletes this session's lock rows.
    void UnlockOrder();

    // --- new orders ----------------------------------------------------------------
    // The New button, F11 or a typed number. Returns whether a new order was
    // inserted.
    bool StartNewOrder(const QString& text);
    void InsertNewOrder(const QString& number, const QString& type);

    // --- the order-number box ----------------------------------------------------
    // A trimmed text not in the list was typed. Returns whether it is taken.
    bool OrderNumberNotInList(const QString& text);
    // The box is left with text.
    void OrderNumberExit(const QString& text);
    // An order of the list was chosen.
    void ShowOrder(const QString& number);
    // Dropping the list down: a header being inserted is cancelled.
    void OrderListDropDown();

    // --- navigation -----------------------------------------------------------------
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();

    // --- other boxes ----------------------------------------------------------------
    // Entering the blanket value box.
    void BlanketEnter();
    // Entering or dropping down the approval ID or commit ID box.
    void AuthorisationEnter();
    // The vendor picker ("...") may open.
    void VendorPickerCheck();
    // Leaving the tax group box with text (tax interface on).
    void TaxGroupExit(const QString& text);
    // A price list typed into the box.
    void CheckPriceList(const QString& text, const QStringList& priceLists);
    // Changing the page posts a header being inserted or edited.
    void PageChanging();
    // The focus entering the line grid of a pending order: a header being
    // inserted or edited is stored (with the subcontract details of a type "4"
    // order) and a new line is appended. Throws the header's refusals (an
    // order without number, say); no line is appended then.
    void LineGridEnter();

    // Vendor Details: address becomes the order's vendor name and address
    // and POHMISC vendshipto its code, both or neither (VendorDetails.cpp).
    // A stored order is claimed first and its header stored with the code;
    // a new order keeps the address in its header being inserted. Throws
    // the claim's refusal or the failed store; nothing changes then.
    void ChooseAlternateAddress(const AlternateAddress& address);

    // Finish: returns whether the window may close.
    bool Finish();

    // --- saved settings ---------------------------------------------------------------
    // "Totals" of "\Software\Quorvel\POEntry": true (shown) for "0" or none.
    static bool TotalsBarSetting();
    static void SaveTotalsBarSetting(bool shown);
    // "DefaultLoc" of "\Software\Quorvel\" + program name + "\POEntry".
    static QString SavedDefaultLocation();
    static void SaveDefaultLocation(const QString& location);

    // --- header handlers -----------------------------------------------------------------
    void POHeaderNewRecord(TDataSet& dataSet);
    void POHeaderBeforeEdit(TDataSet& dataSet);
    void POHeaderBeforePost(TDataSet& dataSet);
    void POHeaderAfterPost(TDataSet& dataSet);
    void POHeaderBeforeCancel(TDataSet& dataSet);
    void POHeaderAfterCancel(TDataSet& dataSet);
    void POHeaderBeforeScroll(TDataSet& dataSet);
    void POHeaderAfterScroll(TDataSet& dataSet);
    void POHeaderponumberChange(TField& field);
    void POHeadersupplierValidate(TField& field);
    void POHeadersupplierChange(TField& field);
    void POHeaderjobValidate(TField& field);
    void POHeaderjobChange(TField& field);
    void POHeaderpotypeValidate(TField& field);
    void POHeaderpotypeChange(TField& field);
    void POHeaderpodateValidate(TField& field);
    void POHeaderblanketamtValidate(TField& field);
    void POHeadertaxgroupValidate(TField& field);
    void POHeadertaxgroupChange(TField& field);
    void POHeaderpodescChange(TField& field);

    // Whether the header is being inserted or edited; inserted; committed
    // (postatus above 1, receiving states included).
    bool HeaderEditing() const;
    bool HeaderInserting() const;
    bool HeaderCommitted() const;

private:
    void SetUpTables(TtbDatabase& database);
    void SetUpHandlers();
    void LoadUserSettings();
    void CheckNotCommitted(const QString& message);
    void CheckApprovalState();
    void UnlockOrderNumber(const QString& number);
    void RefreshTables();
    bool AddTypedOrder(const QString& number);
    // Posts a numbered header being inserted, cancels one without a number;
    // returns whether one was being inserted.
    bool LeaveInsertForMove();
    bool OrderExists(const QString& number);
    bool HostCommitmentExists(const QString& number);
    void RefuseHostCommitment(const QString& number);
    void CancelInsertQuietly();
    void SetMiscField(const QString& field, const QString& value);
    void CopyVendorAddress(const QString& vendor);
    // A type "4" order takes its vendor's insurance into its subcontract
    // details (a new row when it has none).
    void CopySubcontractInsurance();
    void ApplyJobPriceList(bool onlyWhenDifferent);

    POEntryView& view_;
    // The orders whose lock rows this session holds: the one shown and, while
    // a new order starts, the number handed to it.
    QStringList lockedNumbers_;
    // The number of a new order being cancelled, released after the cancel.
    QString cancelledNumber_;
    // A cancel the rules make after their own question asks nothing more.
    bool quietCancel_ = false;
};

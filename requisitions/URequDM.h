#pragma once
// TRequDM: the requisition data module, without any window. It holds the
// five requisition files (headers, lines, the control record, line notes and
// line attachments) and the lookup views the requisition window and the copy
// use, and carries the rules of requisition records and lines:
//   - header defaults, the number checks, the document lock of type 5, the
//     header status and the header totals (URequDM.cpp);
//   - line numbering over all requisitions, row numbers, the guards of
//     processed lines (URequDM.cpp);
//   - how a line's item and vendor are found (ReqItemResolution.cpp);
//   - the field events of a line as a user types, quietly or while lines are
//     processed, the save sequence and the line checks (ReqLineEvents.cpp,
//     ReqLineChecks.cpp).
//
// Questions and refusals go through the dialog service; what lives in the
// window or in dialogs of other libraries reaches the rules through
// RequisitionView and RequisitionHooks, whose defaults do nothing (or add
// nothing). Assumes the central data module (QZDM) and the users-and-locks
// module (GFDM) exist; host ledgers are consulted when their modules are open.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;
class ReqRunCache;
struct ReqOrderOptions;
namespace inventory {
class IssueAccountMemo;
class IssuePricingMemo;
}
struct ReqOrderRangeLists;

// What the rules ask of the requisition window.
class RequisitionView {
public:
    virtual ~RequisitionView() = default;
    // The requisition-number box: shows a number; the text typed into it.
    virtual void ShowRequisitionNumber(const QString& number) { (void)number; }
    virtual QString RequisitionNumberText() const { return {}; }
    // The column footers under value, estimate and estimate variance.
    virtual void ShowFooters(double value, double estimate, double variance)
    {
        (void)value, (void)estimate, (void)variance;
    }
    virtual void ClearLineSelection() { }
    virtual void RefreshRequisitionList() { }
    virtual void FocusLineColumn(const QString& field) { (void)field; }
    virtual void ShowLineColumn(const QString& field) { (void)field; }
    virtual void RepaintGrid() { }
    virtual void SuspendGridUpdates(bool suspended) { (void)suspended; }
    // The progress gauge of a long run: shown with its caption and steps,
    // advanced one step, hidden again.
    virtual void ShowProgress(const QString& caption, int steps) { (void)caption, (void)steps; }
    virtual void AdvanceProgress() { }
    virtual void HideProgress() { }
};

// Pauses the line display for the length of a scope, also when the scope
// ends by an exception.
class GridUpdatesPaused {
public:
    explicit GridUpdatesPaused(RequisitionView& view)
        : view_(view)
    {
        view_.SuspendGridUpdates(true);
    }
    ~GridUpdatesPaused() { view_.SuspendGridUpdates(false); }
    GridUpdatesPaused(const GridUpdatesPaused&) = delete;
    GridUpdatesPaused& operator=(const GridUpdatesPaused&) = delete;

private:
    RequisitionView& view_;
};

// Dialogs and work of other libraries the line rules call.
struct RequisitionHooks {
    // The user's right to add items (the item menu entry's enabled state).
    std::function<bool()> MayAddItems;
    // The quick-add item dialog with the code filled in; whether it was added.
    std::function<bool(const QString& itemCode)> AddItem;
    // The add-job dialog for the job (key form); whether it was added.
    std::function<bool(const QString& job)> AddJob;
    // The add-extra dialog; whether the extra was added.
    std::function<bool(const QString& job, const QString& extra)> CreateExtra;
    // Adds a cost code to the job (with its extra); whether it was added.
    // Default: the job-cost module's own addition.
    std::function<bool(const QString& job, const QString& extra, const QString& costCode)> CreateCostCode;
    // The host's add-vendor program; ends the current action (throws).
    // Default: AddVendorInHost.
    std::function<void(const QString& vendor)> AddVendor;
    // Adds the components of the current line's item set as lines.
    std::function<void()> AddItemSetLines;
};

class TRequDM final {
public:
    // Prepares the tables and their handlers on database (the central data
    // module's KQDATA); opens nothing.
    TRequDM(TtbDatabase& database, RequisitionView& view, RequisitionHooks hooks = {});
    ~TRequDM();
    TRequDM(const TRequDM&) = delete;
    TRequDM& operator=(const TRequDM&) = delete;

    // Opens headers, lines, totals, notes, attachments and the control record.
    void Open();
    void Close();

    TtbTable ReqHeader, ReqDetail, DetailTotals, REQNote, REQAttach, Control;
    TtbTable REQList, lu2Header, luheader, REQlu, ReqHLookup, ReqDetailLookup;
    TtbTable POCTRL, POH, POD, Issue, IssuesBatch;
    // The notes, file links and extras of the orders built here.
    TtbTable pohmisc, PODetNt, podtatch;
    TDataSource dsReqHeader { &ReqHeader };
    TDataSource dsReqDetail { &ReqDetail };

    // --- modes and markers shared with the window -------------------------------
    bool ReqProcessingMode = false;
    bool ReqQuietMode = false;
    bool ReqSortMode = false;
    bool ReqItemChanged = false;
    bool ReqJobChanging = false;
    bool ReqAddStdCostCode = false;
    bool ReqQuietInvalid = false;
    bool ReqCarryDownReady = false;
    QVariantList ReqCarryDownValues;
    // Facts the window supplies.
    bool AddingSetLines = false;
    bool GeneratingIssues = false;
    bool ImportRunning = false;
    int ImportLineNo = 0;
    int ImportUseItemPricing = 0;
    // Set while many lines are stored in one run (import, copy, re-checking
    // every line): the header status and totals are worked out once at the
    // end instead of after every line, which would read all lines each time.
    bool DeferHeaderTotals = false;

    // Held for the length of a run that stores many lines in one transaction
    // (reorder, copy, import, the re-check of every line, orders): the
    // answers of the line rules' look-ups are kept for the run (ReqRunCache)
    // and dropped when it ends. A run inside a run shares the outer one.
    class LineRun final {
    public:
        explicit LineRun(TRequDM& dm);
        ~LineRun() noexcept(false);
        LineRun(const LineRun&) = delete;
        LineRun& operator=(const LineRun&) = delete;

    private:
        TRequDM& dm_;
        int unwinding_ = 0;
        bool owner_ = false;
        bool closesControl_ = false;
    };

    // --- records (requisition records) -------------------------------------------------
    void LockRequisition();
    // Releases this session's claim on the requisition number.
    void UnlockRequisition(const QString& number);
    int NextRequisitionLineNo();
    // Within a run: the next count line numbers, the ones NextRequisitionLineNo
    // would give one by one, drawn at once with one store of the control
    // record; the run's next new lines take them in turn.
    void ReserveRunLineNumbers(int count);
    // The highest line number of any requisition on file; 0 when none.
    int HighestRequisitionLineNo();
    void UpdateHeaderStatus();
    void UpdateRequisitionTotals();
    // Both of the above from one read of the lines: what a run that stored
    // many lines does at its end.
    void UpdateHeaderStatusAndTotals();
    // What the header status and totals are worked out from: one read of
    // every line of the requisition, in row order.
    struct LineSums {
        int count = 0;
        int processed = 0;
        double value = 0;
        double estimate = 0;
        double tax = 0;
        QString firstJob;
        // Adds the next line in row order.
        void Add(
            bool processedLine, double lineValue, double lineEstimate, double lineTax, const QString& job);
        // Adds the line current in dm.
        void AddCurrentLine(const TRequDM& dm);
    };
    // Both from the sums of every line of the requisition, taken as a run
    // that stored all of them (a new requisition's) stored each.
    void UpdateHeaderStatusAndTotals(const LineSums& sums);
    // Hides processed lines (true) or shows them again; the previous state.
    bool FilterProcessedLines(bool hide);
    // "Pending", "Partially Complete", "Complete" for 1-3, empty for 0.
    static QString StatusText(int postatus, const QString& previous);

    void ReqHeaderNewRecord(TDataSet& header);
    void ReqHeaderBeforePost(TDataSet& header);
    void ReqHeaderAfterPost(TDataSet& header);
    void ReqHeaderBeforeScroll(TDataSet& header);
    void ReqHeaderAfterScroll(TDataSet& header);
    void ReqHeaderCalcFields(TDataSet& header);
    void ReqDetailNewRecord(TDataSet& line);
    void ReqDetailBeforeInsert(TDataSet& line);
    void ReqDetailBeforeEdit(TDataSet& line);
    void ReqDetailBeforeDelete(TDataSet& line);
    void ReqDetailCalcFields(TDataSet& line);

    // --- item resolution ---------------------------------------------------------------
    void ResolveLineItem();

    // --- line rules ----------------------------------------------------------------------
    void ReqDetailAfterInsert(TDataSet& line);
    void ReqDetailBeforePost(TDataSet& line);
    void ReqDetailAfterPost(TDataSet& line);
    void ReqDetailBeforeCancel(TDataSet& line);
    // Saves a line being edited before a move; the line grid calls it before
    // it moves (the data set's own implicit save would stop the move on the
    // silent abort too). A silent abort (an empty line the save cancelled)
    // lets the move go on; any other failure keeps the line current and
    // reaches the caller.
    void ReqDetailBeforeScroll(TDataSet& line);

    void ReqDetailitemcodeValidate(TField& field);
    void ReqDetailitemcodeChange(TField& field);
    void ReqDetailvendorValidate(TField& field);
    void ReqDetailvendorChange(TField& field);
    void ReqDetaillocationValidate(TField& field);
    void ReqDetaillocationChange(TField& field);
    void ReqDetailjobValidate(TField& field);
    void ReqDetailjobChange(TField& field);
    void ReqDetailextraValidate(TField& field);
    void ReqDetailextraChange(TField& field);
    void ReqDetailcostcodeValidate(TField& field);
    void ReqDetailcostcodeChange(TField& field);
    void ReqDetailcategoryValidate(TField& field);
    void ReqDetailcategoryChange(TField& field);
    void ReqDetailequipmentValidate(TField& field);
    void ReqDetailequipmentChange(TField& field);
    void ReqDetailequipcostcodeValidate(TField& field);
    void ReqDetailequipcostcodeChange(TField& field);
    void ReqDetailglaccountValidate(TField& field);
    void ReqDetailglaccountChange(TField& field);
    void ReqDetailtaxgroupValidate(TField& field);
    void ReqDetailtaxgroupChange(TField& field);
    void ReqDetailunitofmeasureValidate(TField& field);
    void ReqDetailunitofmeasureChange(TField& field);
    void ReqDetailunitrateValidate(TField& field);
    void ReqDetailunitrateChange(TField& field);
    void ReqDetailemwoidValidate(TField& field);
    void ReqDetailemwoidChange(TField& field);
    void ReqDetailorigqtyorderedChange(TField& field);
    void ReqDetailconversionfactorChange(TField& field);
    void ReqDetailorigextendedvalueChange(TField& field);
    void ReqDetailGenPoChange(TField& field);
    void ReqDetailGenIssueChange(TField& field);
    void ReqHeadersupplierValidate(TField& field);

    void ValidateLine();
    void CheckLineUOM();
    void CheckLineVendor();
    void CheckLineLocation();
    void CheckLineJobCostCode();
    void CheckLineCategory();
    void CheckLineEquipment();
    void CheckLineGLAccount();
    void RecheckLine();
    void SetLineGLAccount();
    void SetLineTaxGroup();
    double LinePrice();
    double LineQtyOnHand();
    void EnsureLineEdit();
    // Re-checks every open line of the requisition in processing mode and
    // stores them in one transaction, with the requisition's totals. The
    // lines in checked had RecheckOpenLine run as they were stored, in this
    // run (an import's lines): it would leave them as they are, so they are
    // not checked again, nor the totals that run stored summed again.
    void ValidateAllLines(const std::vector<TBookmark>& checked = {});
    // What the re-check of every line does to the current open line, in
    // edit or insert state: its checks and its line error, in processing
    // mode. A line they have run on is left as it is by the re-check, so a
    // run that stores new lines and then re-checks them all runs these
    // before each store and stores each line once.
    void RecheckOpenLine();
    // The rules an imported line runs once the import has set its values:
    // its tax group (whose events set the tax on its amount), then
    // RecheckOpenLine. Within a run, a line whose rulesKey (the values the
    // import gave it other than its description, quantity, amount and
    // rate, none of them set through field events) is that of the last
    // line they ran on gets the changes they made there instead: the rules
    // read none of the values in which the two lines differ. No key: the
    // rules run.
    void CheckImportedLine(const std::optional<QString>& rulesKey);

    // --- the entry window's commands (ReqEntryCommands.cpp) -----------------------------
    // The next free requisition number: REQCTRL NextReqNumber (0 or less
    // counts as 1) as the last six characters of "000000" + n, raised while
    // a header holds the candidate (case-insensitive, at most 100001 tries);
    // the counter becomes the number taken + 1. The counter record is held
    // from its read to its save, so two workstations never take one number.
    // Throws Exception when every candidate is taken.
    QString TakeRequisitionNumber();
    // Deletes the current requisition: its lines, their notes and file links
    // and the header, in one transaction; a failure leaves every row and
    // reaches the caller. Refuses ("There are completed lines ...") a header
    // of status 2 or more; asks first. Whether it was deleted.
    bool DeleteRequisition();
    // Deletes lines with their notes and file links in one transaction:
    // the rows of selected, or the current line when selected is empty.
    // Completed lines stay: in a selection they are counted and warned about
    // once; the current line alone is refused. The header status follows.
    void DeleteLines(const std::vector<TBookmark>& selected);
    // Numbers ReqRowNo of every line of the requisition in the order of
    // field (description sorts by shortdescription), ascending (direction 1)
    // from the first line or descending (2) from the last, and stores the
    // direction in the header's retrule ("DOWN" / "UP"), in one transaction
    // under the requisition's document lock. A failure rolls back, re-reads
    // header and lines and reaches the caller.
    void SortRequisitionLines(const QString& field, int direction);
    // Whether the lines may be sorted by field (compared in upper case).
    static bool IsSortableField(const QString& field);

    // --- line commands (ReqLineCommands.cpp) -----------------------------------------
    // Copies the current line as a new open line in one transaction; a
    // failure rolls back and shows "Unable to copy line".
    void CopyLine();
    // Writes field's current value again, with the line's account and tax
    // group, stores the line and re-checks every open line.
    void ApplyThisCode(const QString& field);
    // The line labels from the host terms and SYSDESC, the fields of host
    // features not in use hidden (tag 0), then a new header in insert state.
    void ApplyCaptions();
    // Keeps SYSDESC podefuom as DefaultOrderUnit.
    void LoadDefaults();
    QString DefaultOrderUnit;

    // --- copying (ReqCopy.cpp) -------------------------------------------------------------
    // Refuses a copy into a requisition without a number, onto itself or
    // from a requisition that is not on file (Exception with the message).
    void CheckCopySource(const QString& source);
    // The job box of the copy: upper case, empty accepted, otherwise the
    // host job in its stored form; throws "Job does not exist!".
    QString CheckCopyJob(const QString& job);
    // The extras of job, for the copy's extra list.
    QStringList CopyExtras(const QString& job);
    // A non-empty extra must exist for job; throws "Extra does not exist.".
    void CheckCopyExtra(const QString& job, const QString& extra);
    // Appends the lines of source to the current requisition in one
    // transaction (job lines moved to job and extra when given, repriced when
    // the user says so) and gives the header the source's description,
    // delivery date, requester, currency, location and retention rule; then
    // re-checks every open line. A failure rolls everything back, is shown,
    // and gives false. progress hears (lines done, lines in all).
    bool CopyRequisition(const QString& source, const QString& job, const QString& extra,
        const std::function<void(int done, int total)>& progress = {});

    // --- item sets (ReqItemSets.cpp) -----------------------------------------------------
    // Offers the components of the current line's item set as lines below it.
    void AddItemSetLines();

    // --- min/max reorder (ReqReorder.cpp) ---------------------------------------------
    // What an item location below its minimum orders: whole reorder
    // quantities enough to bring on hand plus on order to at least the
    // minimum; 0 when the location needs no line (no minimum, no reorder
    // quantity, on hand at the minimum, or enough on order). The maximum plays
    // no part.
    static double ReorderQuantity(double minimum, double onHand, double onOrder, double reorderQuantity);
    // Fills the current requisition with one order line per item of its
    // stock location that is below its minimum, in one transaction: a
    // failure adds no line, leaves the header as it was and raises an
    // Exception naming the item.
    void MinMaxReorder();
    // Appends and stores the reorder line of item at location (its unit rate
    // there) for quantity, with what is on order.
    void AddReorderLine(
        const QString& item, double unitRate, const QString& location, double onOrder, double quantity);

    // --- orders from requisitions (ReqOrderRecords.cpp, ReqGenerateOrders.cpp) ---------
    // The order-record events of the views POH and POD.
    void POHNewRecord(TDataSet& header);
    void POHsupplierChange(TField& field);
    void PODNewRecord(TDataSet& line);
    void PODBeforePost(TDataSet& line);
    void PODAfterPost(TDataSet& line);
    // The ranges the order dialog offers: vendors, jobs, cost codes and WBS
    // values of the lines flagged for ordering that are still open.
    ReqOrderRangeLists OrderRangeLists();
    // Whether the line belongs in an order run with these options.
    bool LineSelectedForOrder(const TDataSet& line, const ReqOrderOptions& options);
    // 4 when the line's vendor is a host vendor (exact code) of vendorType,
    // else 1.
    int OrderTypeForVendor(const TDataSet& line, int vendorType);
    // Inserts a new order header numbered by the method of orderType; the
    // number is claimed for this session until the run releases it.
    void NewOrderHeader(int orderType, const QString& job, const QString& location);
    void FillOrderHeaderFromRequisition(const TDataSet& line);
    // What the line gives its order line, as (field, value) in the order
    // they are set.
    std::vector<std::pair<const char*, QVariant>> OrderLineValues(const TDataSet& line);
    // The requisition's lines in the window's order, all of them (a filter
    // would move the walk when a line it marks leaves it), through a data
    // set of their own that reads only the named fields (the window's reads
    // all of a line's some 100); a line is changed under the rule the
    // window's lines keep.
    std::unique_ptr<TtbTable> NarrowLineWalk(const QStringList& fields);
    // Turns the selected lines into pending orders, one per vendor (and cost
    // code), in one transaction; shows the outcome. A failure rolls back
    // every order, line, note, line number and mark of the run, re-reads
    // the data sets and shows which line it stopped at and why. Every order
    // number the run claimed is released when it ends. Returns the number
    // of lines processed (0 after a failure). Throws the refusal of the
    // requisition's lock (nothing happens then).
    int GenerateOrders(const ReqOrderOptions& options);

    // --- stock issues (ReqIssues.cpp) ---------------------------------------------------
    // Turns the open, valid lines flagged for issue into one open issue
    // batch in one transaction; shows the outcome. Returns the number of
    // issue lines written (0 after a failure).
    int GenerateIssues();
    // Totals the batch and releases it.
    void IssueNewRecord(TDataSet& issue);
    void IssueitemcodeChange(TField& field);
    void RecalcValues(TField& field);
    void IssueBeforePost(TDataSet& issue);
    void IssueAfterPost(TDataSet& issue);
    void IssueBeforeEdit(TDataSet& issue);

private:
    LineSums SumLines();
    struct LineCounts {
        int count = 0;
        int processed = 0;
    };
    // How many lines the requisition has and how many of them are
    // processed: what its status follows. Counted in SQL on the one column
    // it needs, where a walk of the lines reads every field of each.
    LineCounts CountLines();
    // The next count (at least one) line numbers, drawn as NextRequisitionLineNo
    // draws one, with one store of the control record.
    std::vector<int> DrawRequisitionLineNumbers(int count);
    // Stores the line counter a run has drawn from since it last stored it.
    void StoreRunLineCounter();
    void ApplyHeaderStatus(const LineCounts& counts);
    // The header status from the lines a run has just walked, every one of
    // them as the run left it: what UpdateHeaderStatus would count again.
    void UpdateHeaderStatus(const LineCounts& walked);
    void ApplyRequisitionTotals(const LineSums& sums);
    void SetUpOrderViews();
    void SetUpIssueViews();
    void SetUpTables(TtbDatabase& database);
    void SetUpHandlers();
    // A line field by the string literal naming it (every caller names a
    // field by a literal, so one address names one field).
    TField& LineField(const char* field) const;
    QString LineText(const char* field) const;
    double LineNumber(const char* field) const;
    bool LineFlag(const char* field) const;
    void SetLine(const char* field, const QVariant& value);
    // Writes only a changed value (keeps the line unmodified otherwise).
    void SetLineIfChanged(const char* field, const QVariant& value);
    void SetIfChanged(TField& field, const QVariant& value);
    TField& HeaderField(const char* field) const;
    QString HeaderText(const char* field) const;
    // The look-ups of the line rules (ReqRunLookups.cpp). Within a run the
    // answers are kept for its length; ItemOnFile leaves the item current in
    // ItemRecord() when it is on file: QZDM->Items, or the run's narrow item
    // record when the run reads items so (the rules that read the item
    // current in QZDM->Items then find it there themselves).
    bool ItemOnFile(const QString& item);
    TDataSet& ItemRecord() const;
    bool FindVendor(const QString& vendor);
    // Whether the location is on file, searched with or without regard to case.
    bool LocationOnFile(const QString& location, bool ignoreCase);
    bool HostCodeOnFile(const QString& field, const QString& value, const QString& job);
    std::optional<double> TaxGroupRate(const QString& group);
    // FormatTaxGroup(group), kept for the run: every line's group is
    // checked in its formatted form.
    QString FormattedTaxGroup(const QString& group);
    QString JobPriceList(const QString& vendor, const QString& job);
    // LineError 1, then the item, unit, vendor, location, job codes,
    // equipment and account checks; the job codes by category, or by cost
    // code alone when categoryOrCostCode and there are no standard categories.
    void RunLineChecks(bool categoryOrCostCode);
    // The factor of the line's unit for its item into the line (1 when the
    // item has no such unit); whether it has.
    bool TakeUnitFactor();
    void ApplyStarredValues();
    void ReformatField(TField& field, const QString& formatted);
    void OfferDefaultCostCode(const QString& code, const QString& question, bool setsFlag);
    // A silent check: a value already marked invalid counts as checked.
    void QuietCheck(const char* flag, bool found);
    // An equipment or equipment cost code checked against the host's file,
    // flag being the line's mark for it. Quiet mode only marks a code the
    // host lacks; typed, a job line refuses it and so does the host lacking
    // keyForm (with missing). Whether a typed code was accepted.
    bool AcceptEquipmentCode(const QString& code, const QString& file, const char* flag,
        const QString& keyForm, const QString& missing);
    void ResolveVendor();

    // What an order run keeps while it builds the current order: the totals
    // of its lines, its first line job.
    double orderValue_ = 0;
    double orderTax_ = 0;
    QString orderFirstJob_;
    // The order line numbers the run stored for the current order, handed
    // to its lines in turn; an empty block (next == end) draws one by one.
    qint64 reservedPOLineNext_ = 0;
    qint64 reservedPOLineEnd_ = 0;
    int reqPOUser1_ = 0;
    int reqPOUser2_ = 0;
    // While an order run stores an order line: whether its requisition
    // line was processed when the run read it. The run marks each line as
    // it reads it, before the line's order line is stored.
    std::optional<bool> orderLineProcessed_;
    // What an order run keeps for all its orders (null outside a run, which
    // holds the write lock): the order headers on file, open for the number
    // checks, and the company's currency and rate type, read for its first
    // order (found false when the company record is missing).
    struct OrderRunFiles {
        explicit OrderRunFiles(TtbDatabase* database);
        TtbTable headers;
        struct Company {
            bool found = false;
            QString currency, rateType;
        };
        std::optional<Company> company;
    };
    std::unique_ptr<OrderRunFiles> orderRun_;
    // The requisition line an issue is being built from.
    QString issueLineLocation_;
    inventory::IssueAccountMemo* issueAccounts_ = nullptr;
    // While the issue run lives: the items and item locations it read (no
    // line of the run changes an item's costs or a location's quantity or
    // value on hand).
    inventory::IssuePricingMemo* issuePricing_ = nullptr;
    // While the issue run fills an issue line: its values are worked out
    // once, when the line is filled, not at each quantity, cost and factor
    // the filling sets (each such set only overwrites the values).
    bool issueFilling_ = false;
    // Set while a run stores many lines under the claim it took at its
    // start: the after-save work of a line (the totals and the header
    // status, each of which reads every line) is done once at the end of the
    // run instead of after each line, and the line edits claim nothing again.
    bool batchRun_ = false;

    // The fields of a line's calculated values (fields live as long as
    // their data set).
    struct LineCalcFields {
        TField* source = nullptr;
        TField* qtyOnHand = nullptr;
        TField* estimateVariance = nullptr;
        TField* estimate = nullptr;
        TField* value = nullptr;
    } lineCalcFields_;
    // The fields LineField found, by the address of their name: the rules
    // name some thirty fields per line, and a search by name copies the
    // name and folds its case each time. Fields live as long as their data
    // set. The rules ask a few hundred thousand times in a run of 2,000
    // lines: a small table by address answers most without hashing.
    struct FieldsByName {
        std::array<std::pair<const char*, TField*>, 128> recent {};
        std::unordered_map<const char*, TField*> all;
    };
    mutable FieldsByName lineFields_;
    // The same for the header's fields.
    mutable FieldsByName headerFields_;

    // The look-ups of the run in progress; null outside a run.
    std::unique_ptr<ReqRunCache> run_;
    // The line numbers the run reserved and its new lines have not taken yet.
    std::vector<int> reservedLineNos_;
    std::size_t nextReservedLineNo_ = 0;
    // The line counter as the run drew it, once the run has stored the
    // control record; whether a later draw has yet to be stored.
    std::optional<int> runLineCounter_;
    bool runLineCounterUnstored_ = false;

    RequisitionView& view_;
    RequisitionHooks hooks_;
    bool saving_ = false;
    bool resolving_ = false;
    // While the cost-code check rechecks the line after adding the code.
    bool costCodeRechecking_ = false;
    bool lineIsNew_ = false;
    int newRowNo_ = 0;
};

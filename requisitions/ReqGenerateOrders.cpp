// Orders from requisitions: which lines a run takes, how they are grouped
// into orders (one per vendor, or per vendor and cost code), how each order
// is numbered and filled, and the run itself in one transaction.

#include "requisitions/URequDM.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/OrderNumbering.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/OrderTypeSelection.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "requisitions/ReqOrderOptions.h"
#include "platform/core/ScopedFlag.h"

namespace {

QString reqGenText(const TDataSet& set, const char* field)
{
    return set.FieldByLatin1(field).AsString();
}

void reqGenSet(TDataSet& set, const char* field, const QVariant& value)
{
    set.FieldByLatin1(field).SetValue(value);
}

QString wbsField(int index) { return QStringLiteral("WBS") + QString::number(index + 1); }

// The requisition field REQCTRL reqpouser1/2 puts into an order line's s1/s2.
QString reqUserFieldSource(int choice)
{
    if (choice == 1)
        return QStringLiteral("LocInJob");
    if (choice >= 2 && choice <= 13)
        return wbsField(choice - 2);
    return {};
}

void addSortedOnce(QStringList& list, const QString& value)
{
    if (list.contains(value))
        return;
    list.insert(std::lower_bound(list.begin(), list.end(), value), value);
}

// A group of lines that becomes one order, in the order of its first line:
// its header, stored when the walk met the first line, and what each line
// gives its order line, read as the walk passed it.
struct ReqOrderGroup {
    struct Line {
        int position = 0;
        qint64 lineNo = 0;
        bool processed = false;
        std::vector<std::pair<const char*, QVariant>> values;
    };
    TBookmark header;
    QString orderNumber;
    std::vector<Line> lines;
};

// The notes and file links of a run's lines, by line number, read in one
// walk of each file over the range of the run's numbers where a key search
// per line would cost more; else found line by line.
class ReqLineAttachments final {
public:
    ReqLineAttachments(TtbDatabase& database, const std::vector<qint64>& lineNos)
        : notes_(&database)
        , links_(&database)
    {
        for (const auto& [table, name] : { std::pair { &notes_, "reqdetnote" }, { &links_, "reqdetattach" } }) {
            table->SetTableName(QLatin1String(name));
            table->SetIndexFieldNames(QStringLiteral("polineno"));
            table->SetReadOnly(true);
            table->Open();
        }
        if (lineNos.empty())
            return;
        const auto [low, high] = std::minmax_element(lineNos.begin(), lineNos.end());
        // A range much wider than the run's lines would walk the notes of
        // other requisitions.
        walked_ = *high - *low < 4 * qint64(lineNos.size()) + 64;
        if (!walked_)
            return;
        for (TtbTable* table : { &notes_, &links_ })
            table->SetRange({ *low }, { *high });
        // A key search finds the first note of a line.
        for (notes_.First(); !notes_.Eof(); notes_.Next())
            if (const qint64 lineNo = notes_.FieldByName(QStringLiteral("polineno")).AsLargeInt();
                !notesByLine_.contains(lineNo))
                notesByLine_.insert(lineNo, noteOf(notes_));
        for (links_.First(); !links_.Eof(); links_.Next())
            linksByLine_[links_.FieldByName(QStringLiteral("polineno")).AsLargeInt()] << reqGenText(
                links_, "attachment");
    }

    // The line's note (the first one filed) when it has one not empty.
    std::optional<QVariant> NoteOf(qint64 lineNo)
    {
        if (walked_)
            return notesByLine_.value(lineNo);
        if (!notes_.FindKey({ lineNo }))
            return std::nullopt;
        return noteOf(notes_);
    }

    // The line's file links in the order they are filed.
    QStringList LinksOf(qint64 lineNo)
    {
        if (walked_)
            return linksByLine_.value(lineNo);
        QStringList links;
        for (bool more = links_.FindKey({ lineNo }); more; links_.Next(),
                  more = !links_.Eof() && links_.FieldByName(QStringLiteral("polineno")).AsLargeInt() == lineNo)
            links << reqGenText(links_, "attachment");
        return links;
    }

private:
    static std::optional<QVariant> noteOf(const TtbTable& notes)
    {
        if (notes.FieldByName(QStringLiteral("polinenote")).AsString().isEmpty())
            return std::nullopt;
        return notes.FieldByName(QStringLiteral("polinenote")).Value();
    }

    TtbTable notes_;
    TtbTable links_;
    bool walked_ = false;
    QHash<qint64, std::optional<QVariant>> notesByLine_;
    QHash<qint64, QStringList> linksByLine_;
};

}

ReqOrderRangeLists TRequDM::OrderRangeLists()
{
    ReqOrderRangeLists lists;
    TtbTable lines(ReqDetail.Database());
    lines.SetTableName(QStringLiteral("reqdetail"));
    lines.SetIndexFieldNames(QStringLiteral("requisitionno;ReqRowNo"));
    lines.SetReadOnly(true);
    lines.Open();
    const QString number = reqGenText(ReqHeader, "requisitionno");
    lines.SetRange({ number }, { number });
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.FieldByName(QStringLiteral("GenPo")).AsInteger() != 1
            || lines.FieldByName(QStringLiteral("Source")).AsInteger() != 3)
            continue;
        addSortedOnce(lists.Vendors, reqGenText(lines, "vendor"));
        const auto addFilled = [](QStringList& list, const QString& value, bool sorted) {
            if (IsBlank(value) || list.contains(value))
                return;
            if (sorted)
                addSortedOnce(list, value);
            else
                list << value;
        };
        addFilled(lists.Jobs, reqGenText(lines, "job"), true);
        addFilled(lists.CostCodes, reqGenText(lines, "costcode"), true);
        for (int i = 0; i < kWbsRanges; ++i)
            addFilled(lists.WBS[i], lines.FieldByName(wbsField(i)).AsString(), false);
    }
    return lists;
}

bool TRequDM::LineSelectedForOrder(const TDataSet& line, const ReqOrderOptions& options)
{
    const auto number = [&line](const char* field) { return line.FieldByLatin1(field).AsFloat(); };
    if (number("GenPo") != 1 || number("LineError") != 1 || number("linestatus") != 1)
        return false;
    const auto holds = [&line](const ReqTextRange& range, const char* field) {
        return !range.Active() || range.Holds(reqGenText(line, field));
    };
    if (!holds(options.Vendor, "vendor") || !holds(options.Job, "job")
        || !holds(options.CostCode, "costcode"))
        return false;
    if (options.DeliveryDate.Active()
        && !options.DeliveryDate.Holds(line.FieldByName(QStringLiteral("deliverydate")).AsDate()))
        return false;
    for (int i = 0; i < kWbsRanges; ++i)
        if (options.WBS[i].Active() && !options.WBS[i].Holds(line.FieldByName(wbsField(i)).AsString()))
            return false;
    return true;
}

int TRequDM::OrderTypeForVendor(const TDataSet& line, int vendorType)
{
    const QString vendor = reqGenText(line, "vendor");
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    openIfClosed(vendors);
    if (!vendors.Locate(QStringLiteral("VENDOR"), vendor) || reqGenText(vendors, "VENDOR") != vendor)
        return orders::OrderType::PurchaseOrder;
    return vendors.FieldByName(QStringLiteral("VTYPE")).AsInteger() == vendorType
        ? orders::OrderType::Subcontract
        : orders::OrderType::PurchaseOrder;
}

void TRequDM::NewOrderHeader(int orderType, const QString& job, const QString& location)
{
    try {
        for (TtbTable* table : { &POH, &POD, &pohmisc, &PODetNt, &podtatch }) {
            if (table->Active())
                table->CheckBrowseMode();
            else
                table->Open();
        }
    } catch (const std::exception&) {
        throw Exception(
            QStringLiteral("A Database conflict has occurred. Please exit Purchase Orders and restart. "
                           "If the problem persists please contact Support."));
    }
    NumberingJob.clear();
    const QString stockLocation = location.isEmpty() ? CtlDefaultLocation : location;
    POH.Insert();
    // Each number drawn is held for this process until the run's numbering
    // ends (GenerateOrders), committed or not.
    QString number;
    switch (orders::NumberingMethodOf(orderType)) {
    case orders::NumberingMethod::PurchaseOrderSequence:
        number = NextOrderNumber(orders::OrderType::PurchaseOrder, false);
        break;
    case orders::NumberingMethod::FromLocation:
        number = NextLocationOrderNumber(stockLocation, false);
        break;
    case orders::NumberingMethod::FromUser:
        number = NextUserOrderNumber(false);
        break;
    case orders::NumberingMethod::JobSequence:
        number = NextJobOrderNumber(FormatJob(job), false);
        break;
    case orders::NumberingMethod::TypeSequence:
        // The subcontract sequence, whatever the order type.
        number = NextOrderNumber(orders::OrderType::Subcontract, false);
        break;
    case orders::NumberingMethod::None:
        break;
    }
    std::optional<TtbTable> ownHeaders;
    TtbTable& existing = orderRun_ ? orderRun_->headers : ownHeaders.emplace(POH.Database());
    if (!existing.Active()) {
        existing.SetTableName(QStringLiteral("poheader"));
        existing.SetIndexFieldNames(QStringLiteral("ponumber"));
        existing.SetReadOnly(true);
        existing.Open();
    }
    if (number.isEmpty() || existing.FindKey({ number }))
        number = NextOrderNumber(orders::OrderType::PurchaseOrder, false);
    reqGenSet(POH, "ponumber", number);
    reqGenSet(POH, "committed", false);
    reqGenSet(POH, "postatus", orders::OrderStatus::Pending);
    reqGenSet(POH, "potype", orders::OrderTypeCode(orderType));
    reqGenSet(POH, "stocklocation", stockLocation);
}

void TRequDM::FillOrderHeaderFromRequisition(const TDataSet& line)
{
    const QString number = HeaderText("requisitionno");
    const QString description = HeaderText("podesc");
    reqGenSet(POH, "podesc",
        IsBlank(description) ? QStringLiteral("Generated from Requisition No. ") + number : description);
    reqGenSet(POH, "requisitionno", number);
    reqGenSet(POH, "operator", HeaderText("operator"));
    reqGenSet(POH, "requestedby", HeaderText("requestedby"));
    reqGenSet(POH, "committed", false);
    reqGenSet(POH, "postatus", orders::OrderStatus::Pending);
    const QDateTime now = QDateTime::currentDateTime();
    reqGenSet(POH, "datestamp", now);
    reqGenSet(POH, "podate", now);
    reqGenSet(POH, "deliverydate", ReqHeader.FieldByName(QStringLiteral("deliverydate")).AsDate());
    reqGenSet(POH, "supplier", reqGenText(line, "vendor"));
    reqGenSet(POH, "stocklocation", reqGenText(line, "location"));
    const QString job = reqGenText(line, "job");
    if (IsBlank(job) || KQJCDM == nullptr)
        return;
    TtbTable& jobs = KQJCDM->JOBS1;
    openIfClosed(jobs);
    if (!jobs.Locate(QStringLiteral("JOB"), job, loCaseInsensitive))
        return;
    reqGenSet(POH, "job", job);
    orders::CopyJobAddress(
        jobs, [this](const char* field, const QString& value) { reqGenSet(POH, field, value); });
}

// What an order line takes from its requisition line.
constexpr const char* orderLineFields[] = { "itemcode", "supplieritemcode", "description", "job", "extra",
    "costcode", "category", "glaccount", "equipment", "equipcostcode", "emwoid", "location", "unitofmeasure",
    "unitrate", "origqtyordered", "origextendedvalue", "requisitionno", "unitsinsum" };

std::vector<std::pair<const char*, QVariant>> TRequDM::OrderLineValues(const TDataSet& line)
{
    const auto number = [&line](const char* field) { return line.FieldByLatin1(field).AsFloat(); };
    std::vector<std::pair<const char*, QVariant>> values;
    values.reserve(26);
    for (const char* field : orderLineFields)
        values.emplace_back(field, line.FieldByLatin1(field).Value());
    values.emplace_back("revextendedvalue", number("origextendedvalue"));
    if (const double factor = number("conversionfactor"); factor != 0)
        values.emplace_back("conversionfactor", factor);
    const std::pair<const char*, int> userFields[] = { { "s1", reqPOUser1_ }, { "s2", reqPOUser2_ } };
    for (const auto& [field, choice] : userFields)
        if (const QString source = reqUserFieldSource(choice); !source.isEmpty())
            values.emplace_back(field, line.FieldByName(source).AsString().left(20));
    if (TaxInUse()) {
        values.emplace_back("taxrate", number("taxrate"));
        values.emplace_back("taxamount", number("taxamount"));
        values.emplace_back("revtaxamount", number("taxamount"));
        values.emplace_back("taxgroup", reqGenText(line, "taxgroup"));
    }
    return values;
}

int TRequDM::GenerateOrders(const ReqOrderOptions& options)
{
    LockRequisition();
    if (ReqDetail.State() != TDataSetState::dsBrowse)
        ReqDetail.Post();
    openIfClosed(Control);
    Control.First();
    reqPOUser1_ = Control.FieldByName(QStringLiteral("reqpouser1")).AsInteger();
    reqPOUser2_ = Control.FieldByName(QStringLiteral("reqpouser2")).AsInteger();

    const int remembered = int(LineNumber("Reqlineno"));
    int processed = 0;
    int position = 0;
    bool failed = false;
    QStringList madeOrders;
    // Every line as the run left it, counted as the walk passes it; kept
    // only when the walk saw all of them and the run was stored.
    std::optional<LineCounts> walkedLines;
    {
        ScopedFlag processing(ReqProcessingMode);
        ScopedFlag batch(batchRun_);
        const GridUpdatesPaused paused(view_);
        const bool hidden = FilterProcessedLines(false);
        // The line counter stays open for the run: each number is then a
        // re-read and a store, not an open, read, store and close.
        TtbTable& lineCounter = QZDM->POCtl;
        const bool counterWasOpen = lineCounter.Active();
        openIfClosed(lineCounter);
        TtbDatabase& database = *ReqDetail.Database();
        // The numbers drawn are held by this process, not written as claims:
        // every order the run draws is stored in its transaction, and the
        // claims end with the numbering, after the commit or the rollback (a
        // kill ends them with the process).
        OrderNumberingRun numbering(OrderNumberClaims::UntilRunEnds);
        orderRun_ = std::make_unique<OrderRunFiles>(&database);
        try {
            TransactionGuard transaction(database);
            // The lines are walked through a data set of the fields the run
            // reads and marks (the WBS fields and the tax only where the
            // options, the order's user fields or the tax ask for them): the
            // window's lines do not move.
            QStringList fields { QStringLiteral("requisitionno"), QStringLiteral("ReqRowNo"),
                QStringLiteral("Reqlineno"), QStringLiteral("GenPo"), QStringLiteral("LineError"),
                QStringLiteral("linestatus"), QStringLiteral("Source"), QStringLiteral("deliverydate"),
                QStringLiteral("conversionfactor"), QStringLiteral("vendor"), QStringLiteral("ponumber"),
                QStringLiteral("completed") };
            for (const char* field : orderLineFields)
                fields << QLatin1String(field);
            for (int i = 0; i < kWbsRanges; ++i)
                if (options.WBS[i].Active())
                    fields << wbsField(i);
            for (const int choice : { reqPOUser1_, reqPOUser2_ })
                if (const QString source = reqUserFieldSource(choice); !source.isEmpty())
                    fields << source;
            if (TaxInUse())
                fields << QStringLiteral("taxrate") << QStringLiteral("taxamount")
                       << QStringLiteral("taxgroup");
            fields.removeDuplicates();
            const std::unique_ptr<TtbTable> walk = NarrowLineWalk(fields);
            TtbTable& lines = *walk;
            {
                // One walk in the window's order: a line that opens a group
                // stores its order's header, and every line taken is marked
                // with its order as it is passed, what it gives its order
                // line kept. The order lines then go in group by group
                // without moving the lines again.
                std::vector<ReqOrderGroup> groups;
                QHash<QString, std::size_t> groupOf;
                std::vector<qint64> lineNos;
                LineCounts walked;
                int visited = 0;
                const auto source = [&lines] { return lines.FieldByLatin1("Source").AsInteger(); };
                for (lines.First(); !lines.Eof(); lines.Next()) {
                    position = ++visited;
                    ++walked.count;
                    if (!LineSelectedForOrder(lines, options)) {
                        if (source() == 5)
                            ++walked.processed;
                        continue;
                    }
                    ++walked.processed;
                    const QString key = reqGenText(lines, "vendor")
                        + (options.SeparateByCostCode ? QStringLiteral("\x1f") + reqGenText(lines, "costcode")
                                                      : QString());
                    auto found = groupOf.find(key);
                    if (found == groupOf.end()) {
                        found = groupOf.insert(key, groups.size());
                        ReqOrderGroup& group = groups.emplace_back();
                        const int orderType = options.GenerateOrderType == kMixedGeneratedOrders
                            ? OrderTypeForVendor(lines, options.GenerateVendorType)
                            : options.GenerateOrderType;
                        NewOrderHeader(orderType, reqGenText(lines, "job"), reqGenText(lines, "location"));
                        FillOrderHeaderFromRequisition(lines);
                        POH.Post();
                        group.header = POH.GetBookmark();
                        group.orderNumber = reqGenText(POH, "ponumber");
                        madeOrders << group.orderNumber;
                        QString priceList = FindJobPriceList(
                            *QZDM, reqGenText(POH, "supplier"), reqGenText(POH, "job"));
                        if (priceList.isEmpty())
                            priceList = HeaderText("pricelist");
                        if (!priceList.isEmpty()) {
                            pohmisc.Append();
                            reqGenSet(pohmisc, "ponumber", group.orderNumber);
                            reqGenSet(pohmisc, "pricelist", priceList);
                            pohmisc.Post();
                        }
                    }
                    ReqOrderGroup& group = groups[*found];
                    const qint64 lineNo = lines.FieldByName(QStringLiteral("Reqlineno")).AsLargeInt();
                    group.lines.push_back({ visited, lineNo, source() == 5, OrderLineValues(lines) });
                    lineNos.push_back(lineNo);
                    lines.Edit();
                    reqGenSet(lines, "ponumber", group.orderNumber);
                    reqGenSet(lines, "linestatus", 2);
                    reqGenSet(lines, "Source", 5);
                    reqGenSet(lines, "completed", true);
                    lines.Post();
                }
                if (!ReqDetail.Filtered())
                    walkedLines = walked;
                // The notes and file links of the lines, read by line number
                // through tables of their own: the line notes and links that
                // follow the current line would be re-read at every move.
                ReqLineAttachments attachments(database, lineNos);
                for (ReqOrderGroup& group : groups) {
                    POH.GotoBookmark(group.header);
                    orderValue_ = 0;
                    orderTax_ = 0;
                    orderFirstJob_.clear();
                    // The group's line numbers in one store of the counter.
                    reservedPOLineNext_ = ReservePOLineNumbers(*QZDM, qint64(group.lines.size()));
                    reservedPOLineEnd_ = reservedPOLineNext_ + qint64(group.lines.size());
                    for (const ReqOrderGroup::Line& member : group.lines) {
                        position = member.position;
                        POD.Append();
                        reqGenSet(POD, "ponumber", group.orderNumber);
                        for (const auto& [field, value] : member.values)
                            reqGenSet(POD, field, value);
                        // The note and links are known before the line is stored,
                        // so its flag goes in with the first store.
                        const std::optional<QVariant> note = attachments.NoteOf(member.lineNo);
                        const QStringList links = attachments.LinksOf(member.lineNo);
                        if (note || !links.isEmpty())
                            reqGenSet(POD, "notesflag", true);
                        const qint64 orderLine = POD.FieldByName(QStringLiteral("polineno")).AsLargeInt();
                        orderLineProcessed_ = member.processed;
                        POD.Post();
                        orderLineProcessed_.reset();
                        if (note) {
                            PODetNt.Append();
                            reqGenSet(PODetNt, "polineno", orderLine);
                            reqGenSet(PODetNt, "polinenote", *note);
                            PODetNt.Post();
                        }
                        for (const QString& link : links) {
                            podtatch.Append();
                            reqGenSet(podtatch, "polineno", orderLine);
                            reqGenSet(podtatch, "attachment", link);
                            podtatch.Post();
                        }
                        ++processed;
                    }
                    POH.Edit();
                    if (IsBlank(reqGenText(POH, "job")) && !orderFirstJob_.isEmpty())
                        reqGenSet(POH, "job", orderFirstJob_);
                    for (const char* field : { "poorigamount", "porevisedamt" })
                        reqGenSet(POH, field, orderValue_);
                    for (const char* field : { "taxtotal", "revtaxtotal" })
                        reqGenSet(POH, field, orderTax_);
                    POH.Post();
                }
            }
            reservedPOLineNext_ = reservedPOLineEnd_ = 0;
            orderRun_.reset();
            transaction.Commit();
        } catch (const std::exception& error) {
            reservedPOLineNext_ = reservedPOLineEnd_ = 0;
            orderLineProcessed_.reset();
            orderRun_.reset();
            walkedLines.reset();
            failed = true;
            processed = 0;
            madeOrders.clear();
            for (TDataSet* set : std::initializer_list<TDataSet*> {
                     &POH, &POD, &pohmisc, &PODetNt, &podtatch, &ReqDetail, &ReqHeader, &QZDM->POCtl })
                if (set->Active())
                    orders::RereadAfterRollback(*set);
            const auto* known = dynamic_cast<const Exception*>(&error);
            const QString cause = known != nullptr ? known->message()
                : dynamic_cast<const EAbort*>(&error) != nullptr
                ? QStringLiteral("The order line number could not be drawn.")
                : QString::fromUtf8(error.what());
            dialogs().error(
                QStringLiteral("There was an error during the processing of requsitions\nOn Line ")
                + QString::number(position) + QStringLiteral(", and your data has been rolled back \n")
                + cause);
            view_.FocusLineColumn(QStringLiteral("LineError"));
        }
        numbering.End();
        if (hidden)
            FilterProcessedLines(true);
        if (!counterWasOpen)
            lineCounter.Close();
    }
    ReqDetail.Refresh();
    if (remembered != 0)
        ReqDetail.Locate(QStringLiteral("Reqlineno"), remembered);
    if (walkedLines)
        UpdateHeaderStatus(*walkedLines);
    else
        UpdateHeaderStatus();
    if (!failed) {
        if (processed == 0)
            dialogs().showMessage(QStringLiteral("No completed records to process"));
        else
            // The buyer goes on to the orders made: they are named.
            dialogs().showMessage(QStringLiteral("Processing completed Ok - ") + QString::number(processed)
                + QStringLiteral(" records processed")
                + (madeOrders.size() == 1 ? QStringLiteral("\nOrder made: ") : QStringLiteral("\nOrders made: "))
                + madeOrders.join(QStringLiteral(", ")));
    }
    return processed;
}

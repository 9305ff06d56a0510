// The order records built from requisitions: the module's own views of the
// order files and their record events (defaults of a new header, the
// vendor's address, line numbers, the completed line and the order totals).

#include "requisitions/URequDM.h"

#include <QDate>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"

namespace {

QString reqOrderText(const TDataSet& set, const char* field)
{
    return set.FieldByLatin1(field).AsString();
}

void reqOrderSet(TDataSet& set, const char* field, const QVariant& value)
{
    set.FieldByLatin1(field).SetValue(value);
}

}

void TRequDM::SetUpOrderViews()
{
    TtbDatabase* database = ReqDetail.Database();
    const auto name = [&](TtbTable& table, const char* tableName, const char* componentName) {
        table.SetDatabase(database);
        table.SetTableName(QLatin1String(tableName));
        table.Name = QLatin1String(componentName);
    };
    name(pohmisc, "pohmisc", "pohmisc");
    name(PODetNt, "podetnt", "PODetNt");
    name(podtatch, "podtatch", "podtatch");
    POH.SetIndexFieldNames(QStringLiteral("ponumber"));
    POD.SetIndexName(QStringLiteral("1"));
    for (TtbTable* table : { &pohmisc, &PODetNt, &podtatch }) {
        table->OnPostError = LockedRecordHandler(QStringLiteral("order detail"), false, false);
        table->OnDeleteError = LockedRecordHandler(QStringLiteral("order detail"), false, false);
    }
    POH.PrepareFields();
    POH.OnNewRecord = [this](TDataSet& set) { POHNewRecord(set); };
    POH.FieldByName(QStringLiteral("supplier")).OnChange = [this](TField& f) { POHsupplierChange(f); };
    POD.OnNewRecord = [this](TDataSet& set) { PODNewRecord(set); };
    POD.BeforePost = [this](TDataSet& set) { PODBeforePost(set); };
    POD.AfterPost = [this](TDataSet& set) { PODAfterPost(set); };
}

void TRequDM::POHNewRecord(TDataSet& header)
{
    const QDate today = QDate::currentDate();
    reqOrderSet(header, "podate", today);
    reqOrderSet(header, "deliverydate", today);
    if (TaxInUse())
        reqOrderSet(header, "taxgroup", CtlDefaultTaxGroup);
    const auto readCompany = [this] {
        OrderRunFiles::Company company;
        TtbTable control(ReqHeader.Database());
        control.SetTableName(QStringLiteral("control"));
        control.SetReadOnly(true);
        control.Open();
        company.found = !control.IsEmpty();
        if (company.found) {
            company.currency = reqOrderText(control, "homecurrency");
            company.rateType = reqOrderText(control, "defaultratetype");
        }
        return company;
    };
    // An order run holds the write lock: the company record read for its
    // first order stands for the others.
    const OrderRunFiles::Company company = !orderRun_ ? readCompany()
        : orderRun_->company                          ? *orderRun_->company
                                                      : *(orderRun_->company = readCompany());
    if (company.found) {
        reqOrderSet(header, "srcecurrency", company.currency);
        reqOrderSet(header, "srcecurrratetype", company.rateType);
    }
    reqOrderSet(header, "srcecurrratedate", today);
    reqOrderSet(header, "srcecurrrate", 1);
    reqOrderSet(header, "datestamp", today);
    reqOrderSet(header, "operator", UserID);
    reqOrderSet(header, "postatus", 1);
    reqOrderSet(header, "potype", QStringLiteral("1"));
    reqOrderSet(header, "approvalID", reqOrderText(ReqHeader, "approvalID"));
}

TRequDM::OrderRunFiles::OrderRunFiles(TtbDatabase* database)
    : headers(database)
{
}

void TRequDM::POHsupplierChange(TField& field)
{
    const QString vendor = field.AsString();
    if (!IsBlank(vendor) && vendor != FormatVendor(vendor)) {
        field.SetAsString(FormatVendor(vendor));
        return;
    }
    const auto copy
        = [this](TDataSet& from, std::initializer_list<std::pair<const char*, const char*>> fields) {
              for (const auto& [to, source] : fields)
                  reqOrderSet(POH, to, reqOrderText(from, source));
          };
    if (IsBlank(vendor)) {
        for (const char* cleared :
            { "supname", "supadd1", "supadd2", "supadd3", "supaddstate", "supaddzip", "supfaxno" })
            reqOrderSet(POH, cleared, QString());
        return;
    }
    // The host vendor record gives the address and the terms: an alternate
    // address is the buyer's choice in the order, never taken unasked. A
    // vendor the host does not know leaves them blank rather than another
    // vendor's.
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    const bool known
        = vendors.Locate(QStringLiteral("VENDOR"), vendor) && reqOrderText(vendors, "VENDOR") == vendor;
    if (known) {
        copy(vendors,
            { { "supname", "VNAME" }, { "supadd1", "VADDR1" }, { "supadd2", "VADDR2" },
                { "supadd3", "VCITY" }, { "supaddstate", "VSTATE" }, { "supaddzip", "VZIP" },
                { "supfaxno", "VFAX" }, { "supphone", "VPHONE" } });
    } else {
        for (const char* cleared : { "supname", "supadd1", "supadd2", "supadd3", "supaddstate", "supaddzip",
                 "supfaxno", "supphone" })
            reqOrderSet(POH, cleared, QString());
    }
    reqOrderSet(POH, "paymentterms",
        known ? QString::number(vendors.FieldByName(QStringLiteral("VPMTDAY")).AsInteger()) : QString());
}

void TRequDM::PODNewRecord(TDataSet& line)
{
    ReqItemChanged = false;
    // The one allocator of order line numbers, shared with order entry: a
    // number handed out here is never handed out there.
    const qint64 lineNo
        = reservedPOLineNext_ < reservedPOLineEnd_ ? reservedPOLineNext_++ : NextPOLineNo(*QZDM);
    reqOrderSet(line, "polineno", lineNo);
    reqOrderSet(line, "deliverydate", POH.FieldByName(QStringLiteral("deliverydate")).AsDate());
    reqOrderSet(line, "conversionfactor", 1);
    reqOrderSet(line, "retentioncode", reqOrderText(POH, "retrule"));
}

void TRequDM::PODBeforePost(TDataSet& line)
{
    if (orderLineProcessed_ ? *orderLineProcessed_
                            : ReqDetail.FieldByName(QStringLiteral("Source")).AsInteger() == 5)
        return;
    reqOrderSet(line, "shortdescription", RichTextToPlain(reqOrderText(line, "description")).left(30));
    reqOrderSet(line, "revqtyordered", line.FieldByName(QStringLiteral("origqtyordered")).AsFloat());
    reqOrderSet(line, "revextendedvalue", line.FieldByName(QStringLiteral("origextendedvalue")).AsFloat());
}

void TRequDM::PODAfterPost(TDataSet& line)
{
    // The order's totals grow with each line stored, so that an order of n
    // lines costs n additions, not n walks over its lines; the run writes
    // them into the header once the order's lines are in.
    orderValue_
        = RoundCurrency(orderValue_ + line.FieldByName(QStringLiteral("origextendedvalue")).AsFloat());
    if (TaxInUse())
        orderTax_ = RoundCurrency(orderTax_ + line.FieldByName(QStringLiteral("taxamount")).AsFloat());
    if (orderFirstJob_.isEmpty() && !IsBlank(reqOrderText(line, "job")))
        orderFirstJob_ = reqOrderText(line, "job");
    ReqCarryDownReady = true;
}

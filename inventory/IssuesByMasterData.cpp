/*
 * Sets up a master-detail view: the transaction table follows the current record of a master list
 * passed in by the caller, so moving the master changes which transactions are read. Two
 * calculated fields are filled for each row, one from the transaction type and one by a lookup in
 * a separate read-only item table. Typed search keys build up a text that moves the master list,
 * and locating and filtering act on that same list. The columns of the grid are built apart from
 * the data, and differ with the kind of window.
 */
#include "inventory/IssuesByMasterData.h"

#include "inquiries/InquirySearch.h"
#include "inventory/StockTransactions.h"
#include "platform/db/FieldAccess.h"

namespace inventory {

namespace {

// Host codes are right-justified in ten characters; the search tries up to
// eleven more leading blanks.
constexpr int issuesSearchBlanks = 11;

const QString fourDecimals = QStringLiteral("0.0000");

}

// The master is held by reference and stays the caller's, so it must outlive this object. window_
// is set before the body runs, which CodeField() below depends on.
IssuesByMasterData::IssuesByMasterData(IssuesByMaster window, TDataSet& master, TtbDatabase& database)
    : Master(master)
    , window_(window)
{
    ICTrans.SetDatabase(&database);
    ICTrans.SetTableName(QStringLiteral("ictrans"));
    ICTrans.SetReadOnly(true);
    // The index starts with the field that is matched to the master's code. For a job the rest of
    // the key puts its transactions in order of cost code, then extra.
    ICTrans.SetIndexFieldNames(
        window == IssuesByMaster::Job ? QStringLiteral("job;costcode;extra") : QStringLiteral("equipment"));
    ICTrans.SetMasterSource(&dsMaster);
    ICTrans.SetMasterFields(CodeField());
    items_.SetDatabase(&database);
    items_.SetTableName(QStringLiteral("itmmastr"));
    items_.SetIndexFieldNames(QStringLiteral("itemcode"));
    items_.SetReadOnly(true);
    ICTrans.AddCalculatedField(QStringLiteral("TType"), TFieldType::ftString, 30);
    ICTrans.AddCalculatedField(QStringLiteral("ItemDesc"), TFieldType::ftString, 60);
    // The handler keeps a pointer to this object to reach items_, which is one reason the class
    // must not be copied.
    ICTrans.OnCalcFields = [this](TDataSet& row) {
        // The history view's names: type 13 stays blank here.
        const int type = fieldaccess::fieldOf(row, "transactiontype").AsInteger();
        fieldaccess::fieldOf(row, "TType").SetAsString(type == 13 ? QString() : StockTransactionTypeName(type));
        const QString item = fieldaccess::text(row, "itemcode");
        QString description;
        // The code is compared again after the key search, so only an exact match gives its
        // description. A missing item or a closed item table leaves the description empty rather
        // than failing the row.
        if (items_.Active() && items_.FindKey({ item }) && fieldaccess::text(items_, "itemcode") == item)
            description = fieldaccess::text(items_, "itemdescription");
        fieldaccess::fieldOf(row, "ItemDesc").SetAsString(description);
    };
}

IssuesByMasterData::~IssuesByMasterData() = default;

QString IssuesByMasterData::CodeField() const
{
    return window_ == IssuesByMaster::Job ? QStringLiteral("JOB") : QStringLiteral("EQUIP");
}

QString IssuesByMasterData::DescriptionField() const
{
    return window_ == IssuesByMaster::Job ? QStringLiteral("JDESC") : QStringLiteral("EDESC");
}

// The master is shared, so a list already open keeps its order and position, and a closed one gets
// the code index only when no other index was chosen.
void IssuesByMasterData::Open()
{
    if (!Master.Active()) {
        if (Master.IndexFieldNames().isEmpty())
            Master.SetIndexFieldNames(CodeField());
        Master.Open();
    }
    // Items are opened before the transactions because the calculated description needs an active
    // item table as soon as rows are read.
    items_.Open();
    ICTrans.Open();
}

bool IssuesByMasterData::TypeSearchKey(QChar key, int jobCodeLength)
{
    if (!IsCodeSearchKey(key))
        return false;
    // With a jobCodeLength of 6, typing 4 into an empty job search gives four blanks and then 4.
    // Equipment text gets no such blanks and relies on the extra ones tried by the search.
    if (window_ == IssuesByMaster::Job)
        searchText_ = JobSearchText(searchText_, key, jobCodeLength);
    else
        searchText_ += key;
    // Kept apart from searchText_ so that SoughtText() still answers after ClearSearch(). The
    // typed key stays in searchText_ even when nothing is found, so the next key extends the
    // longer text.
    sought_ = searchText_;
    return LocateWithMoreBlanks(Master, CodeField(), sought_, issuesSearchBlanks);
}

bool IssuesByMasterData::LocateMaster(const QString& field, const QString& text)
{
    return LocateTyped(Master, field, text);
}

void IssuesByMasterData::FilterMaster(const QString& field, const QString& text)
{
    FilterAnywhere(Master, field, text);
}

void IssuesByMasterData::RemoveMasterFilter() { RemoveFilter(Master); }

std::vector<InquiryColumn> IssuesColumns(IssuesByMaster window)
{
    // The job, extra, cost code and category columns get 2 in the job window and 0 in the
    // equipment window; the two equipment columns get the reverse. The names ItemDesc and TType
    // must match the calculated fields added in the constructor.
    const int jobGroup = window == IssuesByMaster::Job ? 2 : 0;
    const int equipmentGroup = window == IssuesByMaster::Equipment ? 2 : 0;
    return {
        { QStringLiteral("itemcode"), QStringLiteral("Item code"), 1, 20 },
        { QStringLiteral("ItemDesc"),
            window == IssuesByMaster::Equipment ? QStringLiteral("Item Description") : QStringLiteral("ItemDesc"), 1,
            30 },
        { QStringLiteral("porderno"), QStringLiteral("PO Number"), 0, 12 },
        { QStringLiteral("TType"), QStringLiteral("Tran Type"), 0, 20 },
        { QStringLiteral("quantity"), QStringLiteral("Quantity"), 1, 12, fourDecimals },
        { QStringLiteral("cost"), QStringLiteral("Cost"), 1, 12 },
        { QStringLiteral("invoiceno"), QStringLiteral("InvoiceNo"), 0, 15 },
        { QStringLiteral("referenceno"), QStringLiteral("Reference no"), 1, 20 },
        { QStringLiteral("kqpostseq"), QStringLiteral("Posting Seq"), 1, 8 },
        { QStringLiteral("vendor"), QStringLiteral("Vendor"), 0, 10 },
        { QStringLiteral("date"), QStringLiteral("Date"), 1, 10 },
        { QStringLiteral("location"), QStringLiteral("Location"), 1, 10 },
        { QStringLiteral("markup"), QStringLiteral("Markup"), 1, 10, fourDecimals },
        { QStringLiteral("description"), QStringLiteral("Description"), 0, 30 },
        { QStringLiteral("job"), QStringLiteral("Job"), jobGroup, 10 },
        { QStringLiteral("extra"), QStringLiteral("Extra"), jobGroup, 10 },
        { QStringLiteral("costcode"), QStringLiteral("Cost code"), jobGroup, 12 },
        { QStringLiteral("category"), QStringLiteral("Category"), jobGroup, 4 },
        { QStringLiteral("equipment"), QStringLiteral("Equipment"), equipmentGroup, 10 },
        { QStringLiteral("equipcostcode"), QStringLiteral("Cost code"), equipmentGroup, 12 },
        { QStringLiteral("transactiontype"), QStringLiteral("Transaction type"), 0, 4 },
        { QStringLiteral("internaltransfer"), QStringLiteral("Internal Transfer"), 0, 4 },
        { QStringLiteral("startpoint"), QStringLiteral("Start Point"), 0, 8 },
        { QStringLiteral("kqupdate"), QStringLiteral("kqupdate"), 0, 2 },
        { QStringLiteral("counter"), QStringLiteral("Counter"), 0, 8 },
        { QStringLiteral("endpoint"), QStringLiteral("End Point"), 0, 8 },
        { QStringLiteral("receivinglocation"), QStringLiteral("Receiving Location"), 0, 10 },
        { QStringLiteral("operator"), QStringLiteral("Operator"), 1, 10 },
        { QStringLiteral("datestamp"), QStringLiteral("Date Stamp"), 1, 10 },
        { QStringLiteral("debitac"), QStringLiteral("Debit Account"), 1, 25 },
        { QStringLiteral("creditac"), QStringLiteral("Credit Account"), 1, 25 },
        { QStringLiteral("icdebitac"), QStringLiteral("IC Debit Account"), 1, 25 },
        { QStringLiteral("iccreditac"), QStringLiteral("IC Credit Account"), 1, 25 },
    };
}

}

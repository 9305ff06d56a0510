/*
 * Links the order tables under a host master list that the caller owns, so that moving in the list
 * moves the records below it. The constructor names and links the tables, Open then opens them,
 * and Switch later changes the path to the lines. By vendor, and by job in header mode, the path
 * runs from master to order and on to its lines and change orders; by equipment and in line mode
 * it goes straight from master to line. Two look-up tables outside these links feed the calculated
 * fields.
 */
#include "inquiries/OrdersByMasterData.h"

#include "inquiries/InquirySearch.h"
#include "platform/db/FieldAccess.h"

namespace {

void NameMasterTable(TtbTable& table, TtbDatabase& database, const char* file, const char* index)
{
    table.SetDatabase(&database);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.SetReadOnly(true);
}

// The master is detached first, so the index changes while no link is using it. The fields pair by
// position with the leading index fields: EQUIP over "equipment;ponumber" picks one equipment's
// lines, sorted by order number.
void RelinkDetail(TtbTable& detail, TDataSource* master, const char* index, const char* fields)
{
    detail.SetMasterSource(nullptr);
    detail.SetIndexFieldNames(QLatin1String(index));
    detail.SetMasterSource(master);
    detail.SetMasterFields(QLatin1String(fields));
}

// Host job codes are right-justified in ten characters; the search tries up
// to eleven more leading blanks.
constexpr int moreBlanks = 11;

}

OrdersByMasterData::OrdersByMasterData(OrdersByMaster window, TDataSet& master, TtbDatabase& database)
    : Master(master)
    , window_(window)
{
    NameMasterTable(POHeader, database, "poheader", window == OrdersByMaster::Vendor ? "supplier;ponumber" : "job");
    NameMasterTable(POVar, database, "povar", "ponumber;povarno");
    NameMasterTable(PODetail, database, "podetail", "ponumber;polineno");
    NameMasterTable(POVarDet, database, "povardet", "ponumber;povarno;polineno");
    NameMasterTable(lineLookup_, database, "podetail", "polineno");
    NameMasterTable(orderLookup_, database, "poheader", "ponumber");
    // By equipment there is no order level: POHeader and POVar stay unlinked here and Open leaves
    // them closed.
    if (window != OrdersByMaster::Equipment) {
        POHeader.SetMasterSource(&dsMaster);
        POHeader.SetMasterFields(CodeField());
        RelinkDetail(POVar, &dsPOHeader, "ponumber;povarno", "ponumber");
    }
    LinkLines();
    AddCalculatedFields();
}

OrdersByMasterData::~OrdersByMasterData() = default;

QString OrdersByMasterData::CodeField() const
{
    switch (window_) {
    case OrdersByMaster::Job:
        return QStringLiteral("JOB");
    case OrdersByMaster::Vendor:
        return QStringLiteral("VENDOR");
    case OrdersByMaster::Equipment:
        break;
    }
    return QStringLiteral("EQUIP");
}

QString OrdersByMasterData::DescriptionField() const
{
    switch (window_) {
    case OrdersByMaster::Job:
        return QStringLiteral("JDESC");
    case OrdersByMaster::Vendor:
        return QStringLiteral("VNAME");
    case OrdersByMaster::Equipment:
        break;
    }
    return QStringLiteral("EDESC");
}

// Reads window_ and lineMode_, so a change of mode takes effect only when this runs again.
// Change-order lines hang under order lines in the first two cases and under change orders in the
// last.
void OrdersByMasterData::LinkLines()
{
    if (window_ == OrdersByMaster::Equipment) {
        RelinkDetail(PODetail, &dsMaster, "equipment;ponumber", "EQUIP");
        RelinkDetail(POVarDet, &dsPODetail, "polineno", "polineno");
    } else if (lineMode_) {
        RelinkDetail(PODetail, &dsMaster, "job", "JOB");
        RelinkDetail(POVarDet, &dsPODetail, "polineno", "polineno");
    } else {
        RelinkDetail(PODetail, &dsPOHeader, "ponumber;polineno", "ponumber");
        RelinkDetail(POVarDet, &dsPOVar, "ponumber;povarno;polineno", "ponumber;povarno");
    }
}

void OrdersByMasterData::AddCalculatedFields()
{
    POVarDet.AddCalculatedField(QStringLiteral("OriginalQty"), TFieldType::ftFloat);
    POVarDet.AddCalculatedField(QStringLiteral("OriginalValue"), TFieldType::ftCurrency);
    POVarDet.AddCalculatedField(QStringLiteral("Description"), TFieldType::ftString, 250);
    // lineLookup_ is a second table on the order lines, so this search leaves PODetail on its
    // record. When it is closed or has no such line, the three fields stay unset.
    POVarDet.OnCalcFields = [this](TDataSet& change) {
        if (!lineLookup_.Active() || !lineLookup_.FindKey({ fieldaccess::fieldOf(change, "polineno").Value() }))
            return;
        fieldaccess::fieldOf(change, "OriginalQty").SetAsFloat(fieldaccess::fieldOf(lineLookup_, "origqtyordered").AsFloat());
        fieldaccess::fieldOf(change, "OriginalValue").SetAsFloat(fieldaccess::fieldOf(lineLookup_, "origextendedvalue").AsFloat());
        fieldaccess::fieldOf(change, "Description").SetAsString(fieldaccess::fieldOf(lineLookup_, "description").AsString());
    };
    if (window_ != OrdersByMaster::Equipment)
        return;
    // These lines are reached without their order, so the vendor's name is fetched through
    // orderLookup_ by order number.
    PODetail.AddCalculatedField(QStringLiteral("SupName"), TFieldType::ftString, 30);
    PODetail.OnCalcFields = [this](TDataSet& line) {
        if (orderLookup_.Active() && orderLookup_.FindKey({ fieldaccess::fieldOf(line, "ponumber").AsString() }))
            fieldaccess::fieldOf(line, "SupName").SetAsString(fieldaccess::fieldOf(orderLookup_, "supname").AsString());
    };
}

void OrdersByMasterData::Open()
{
    if (!Master.Active()) {
        if (Master.IndexFieldNames().isEmpty())
            Master.SetIndexFieldNames(CodeField());
        Master.Open();
    }
    // The look-ups open before the tables whose calculated fields search them.
    lineLookup_.Open();
    orderLookup_.Open();
    if (window_ != OrdersByMaster::Equipment) {
        POHeader.Open();
        POVar.Open();
    }
    PODetail.Open();
    POVarDet.Open();
}

void OrdersByMasterData::Switch()
{
    if (window_ != OrdersByMaster::Job)
        return;
    // Both tables close before they are relinked, and the flag turns before LinkLines reads it. On
    // reopening, PODetail comes first because in line mode it is the master of POVarDet.
    PODetail.Close();
    POVarDet.Close();
    lineMode_ = !lineMode_;
    LinkLines();
    PODetail.Open();
    POVarDet.Open();
}

// False means either a refused key, which leaves searchText_ as it was, or a search without a
// match, after which the accepted key stays in the text and the next one extends it.
bool OrdersByMasterData::TypeSearchKey(QChar key, int jobCodeLength)
{
    const bool vendor = window_ == OrdersByMaster::Vendor;
    if (!(vendor ? IsListSearchKey(key) : IsCodeSearchKey(key)))
        return false;
    if (window_ == OrdersByMaster::Job)
        searchText_ = JobSearchText(searchText_, key, jobCodeLength);
    else
        searchText_ += key;
    sought_ = vendor ? VendorSearchText(searchText_) : searchText_;
    return vendor ? LocatePrefix(Master, CodeField(), sought_)
                  : LocateWithMoreBlanks(Master, CodeField(), sought_, moreBlanks);
}

bool OrdersByMasterData::LocateMaster(const QString& field, const QString& text)
{
    if (window_ == OrdersByMaster::Equipment)
        return LocateAnywhere(Master, field, KeyTextOf(field, text));
    return LocateTyped(Master, field, text);
}

void OrdersByMasterData::FilterMaster(const QString& field, const QString& text)
{
    FilterAnywhere(Master, field, text);
    if (window_ != OrdersByMaster::Equipment)
        return;
    // Tested after the filter is set, since IsEmpty has to judge the filtered list. Lines that are
    // already open are left alone.
    if (Master.IsEmpty())
        PODetail.Close();
    else if (!PODetail.Active())
        PODetail.Open();
}

void OrdersByMasterData::RemoveMasterFilter() { RemoveFilter(Master); }

/*
 * Feeds one order list and the records that hang under it, from either the live or the history
 * files. The constructor picks a set of file names and chains the tables: poh leads to lines,
 * change orders and receipt links, and a receipt link leads to its receipt lines and invoices, so
 * moving in poh moves the rest. Open must follow before the list can be searched. The sort and
 * search methods act on poh and share its current index, while PostPendingEdits saves edits left
 * open.
 */
#include "inquiries/POInquiryData.h"

#include "inquiries/InquirySearch.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/OrderRecords.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"

namespace {

void NameInquiryTable(TtbTable& table, TtbDatabase& database, const char* file, const char* index, bool readOnly)
{
    table.SetDatabase(&database);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.SetReadOnly(readOnly);
}

void LinkInquiryDetail(TtbTable& detail, TDataSource& master, const char* fields)
{
    detail.SetMasterSource(&master);
    detail.SetMasterFields(QLatin1String(fields));
}

// The files of one set, by the component that reads them.
struct InquiryFileNames {
    const char* orders;
    const char* lines;
    const char* lineIndex;
    const char* lineNotes;
    const char* lineFiles;
    const char* changeOrders;
    const char* changeLines;
    const char* changeLineNotes;
    const char* changeLineFiles;
    const char* receiptLinks;
    const char* receiptLines;
    const char* receipts;
    const char* invoiceLinks;
    const char* invoiceLines;
};

// Filled by position, so the names must keep the order of the struct's members.
const InquiryFileNames liveInquiryFiles { "poheader", "podetail", "ponumber;polineno", "podetnt", "podtatch", "povar",
    "povardet", "povardnt", "povdatch", "recdetail", "rectrans", "recheader", "apindetail", "apintrans" };
// The null names fall on changeLineNotes and changeLineFiles, which the constructor reads for the
// live set alone. History lines are indexed by order number alone, which is enough for the link to
// poh.
const InquiryFileNames historyInquiryFiles { "histpoh", "histpod", "ponumber", "hstpodnt", "hstpodat", "hstpovar",
    "hstpovd", nullptr, nullptr, "hstrecd", "hstrectr", "hstrech", "hstapid", "hstapitr" };

}

POInquiryData::POInquiryData(TtbDatabase& database, OrderFiles files)
    : files_(files)
{
    const bool history = files == OrderFiles::History;
    const InquiryFileNames& names = history ? historyInquiryFiles : liveInquiryFiles;
    NameInquiryTable(poh, database, names.orders, "ponumber", false);
    // The order file has no key on the status or the approval code, and the
    // order list is sorted by them all the same: a key added now would be
    // missing from every data folder made before it.
    poh.SetUnkeyedOrders(true);
    NameInquiryTable(pod, database, names.lines, names.lineIndex, history);
    LinkInquiryDetail(pod, dspoh, "ponumber");
    NameInquiryTable(podetnt, database, names.lineNotes, "polineno", false);
    LinkInquiryDetail(podetnt, dspod, "polineno");
    NameInquiryTable(podtatch, database, names.lineFiles, "polineno", false);
    LinkInquiryDetail(podtatch, dspod, "polineno");
    NameInquiryTable(POVar, database, names.changeOrders, "ponumber;povarno", false);
    LinkInquiryDetail(POVar, dspoh, "ponumber");
    NameInquiryTable(povd, database, names.changeLines, "ponumber;povarno;polineno", true);
    LinkInquiryDetail(povd, dsPOVar, "ponumber;povarno");
    if (!history) {
        NameInquiryTable(povdnt, database, names.changeLineNotes, "ponumber;povarno;polineno", false);
        LinkInquiryDetail(povdnt, dspovd, "ponumber;povarno;polineno");
        NameInquiryTable(povdatch, database, names.changeLineFiles, "ponumber;povarno;polineno", false);
        LinkInquiryDetail(povdatch, dspovd, "ponumber;povarno;polineno");
    }
    NameInquiryTable(recdet, database, names.receiptLinks, "ponumber", true);
    LinkInquiryDetail(recdet, dspoh, "ponumber");
    // The order number is part of the link, so a receipt shows just the lines that belong to the
    // order in poh and not those for other orders.
    NameInquiryTable(rectrans, database, names.receiptLines, "recnumber;ponumber", true);
    LinkInquiryDetail(rectrans, dsrecdet, "recnumber;ponumber");
    // Has no master: the OnCalcFields of recdet seeks it by receipt number.
    NameInquiryTable(recheader, database, names.receipts, "recnumber", true);
    // Fields pair by position, not by name: recnumber of the receipt link is matched with
    // receiptno here.
    NameInquiryTable(apidet, database, names.invoiceLinks, "receiptno", true);
    LinkInquiryDetail(apidet, dsrecdet, "recnumber");
    NameInquiryTable(apintrans, database, names.invoiceLines, "invoiceno;receiptno", true);
    LinkInquiryDetail(apintrans, dsapidet, "invoiceno;receiptno");
    AddCalculatedFields();
}

POInquiryData::~POInquiryData() = default;

void POInquiryData::AddCalculatedFields()
{
    poh.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftString, 20);
    poh.AddCalculatedField(QStringLiteral("TotalIncTax"), TFieldType::ftCurrency);
    // Works from the order record passed in: a porevisedamt of 1000 and a revtaxtotal of 100 show
    // a TotalIncTax of 1100.
    poh.OnCalcFields = [](TDataSet& order) {
        fieldaccess::fieldOf(order, "Status").SetAsString(orders::OrderStatusName(fieldaccess::fieldOf(order, "postatus").AsInteger()));
        fieldaccess::fieldOf(order, "TotalIncTax").SetAsFloat(fieldaccess::fieldOf(order, "porevisedamt").AsFloat() + fieldaccess::fieldOf(order, "revtaxtotal").AsFloat());
    };
    // POVAR keeps a stored status of its own: the text shown goes beside it.
    POVar.AddCalculatedField(QStringLiteral("COStatus"), TFieldType::ftString, 10);
    POVar.AddCalculatedField(QStringLiteral("COTotal"), TFieldType::ftCurrency);
    POVar.OnCalcFields = [](TDataSet& change) {
        // voided is tested first, so a change order that is both voided and committed shows
        // "Voided".
        fieldaccess::fieldOf(change, "COStatus")
            .SetAsString(fieldaccess::fieldOf(change, "voided").AsBoolean() ? QStringLiteral("Voided")
                    : fieldaccess::fieldOf(change, "committed").AsBoolean()  ? QStringLiteral("Committed")
                                                          : QStringLiteral("Pending"));
        fieldaccess::fieldOf(change, "COTotal").SetAsFloat(fieldaccess::fieldOf(change, "povaramount").AsFloat() + fieldaccess::fieldOf(change, "taxtotal").AsFloat());
    };
    // History lines keep no notes flag: their picture column stays empty.
    if (files_ == OrderFiles::Live) {
        pod.AddCalculatedField(QStringLiteral("Notes"), TFieldType::ftInteger);
        pod.OnCalcFields = [](TDataSet& line) { fieldaccess::fieldOf(line, "Notes").SetAsInteger(fieldaccess::fieldOf(line, "notesflag").AsBoolean() ? 1 : 0); };
    }
    pod.AddCalculatedField(QStringLiteral("Attachments"), TFieldType::ftInteger);
    recdet.AddCalculatedField(QStringLiteral("DeliveryInvoiceId"), TFieldType::ftString, 30);
    recdet.AddCalculatedField(QStringLiteral("type"), TFieldType::ftInteger);
    // Both fields come from the receipt header, and the search moves recheader to it. If recheader
    // is closed or lacks the number, they stay unset and the receipt is still listed.
    recdet.OnCalcFields = [this](TDataSet& receipt) {
        if (!recheader.Active() || !recheader.FindKey({ fieldaccess::fieldOf(receipt, "recnumber").AsString() }))
            return;
        fieldaccess::fieldOf(receipt, "DeliveryInvoiceId").SetAsString(fieldaccess::fieldOf(recheader, "reference").AsString());
        fieldaccess::fieldOf(receipt, "type").SetAsInteger(fieldaccess::fieldOf(recheader, "type").AsInteger());
    };
}

void POInquiryData::Open()
{
    // recheader opens before recdet, whose calculated fields search it as receipts are read. An
    // exception ends the loop, and this method does not close the tables opened before it.
    for (TtbTable* table :
        { &poh, &POVar, &povd, &recheader, &recdet, &rectrans, &apidet, &apintrans, &podtatch, &podetnt, &pod })
        table->Open();
}

bool POInquiryData::SortByTitle(const QString& fieldName)
{
    const QString field = OrderSortField(fieldName);
    if (field.isEmpty())
        return false;
    // Works for unkeyed fields too, because the constructor switched SetUnkeyedOrders on.
    poh.SetIndexFieldNames(field);
    return true;
}

bool POInquiryData::GoToOrder(const QString& ponumber)
{
    // FindKey matches against the current index, so the list goes to order-number order first. It
    // stays in that order when the order is not found.
    poh.SetIndexFieldNames(QStringLiteral("ponumber"));
    return poh.FindKey({ ponumber });
}

void POInquiryData::FilterOrders(const QString& field, const QString& text) { FilterAnywhere(poh, field, text); }

bool POInquiryData::LocateOrder(const QString& field, const QString& text) { return LocateTyped(poh, field, text); }

bool POInquiryData::TypeSearchKey(QChar key)
{
    if (!IsListSearchKey(key))
        return false;
    // The key is kept even when no order matches, so further keys extend the same text until
    // ClearSearch.
    searchText_ += key;
    // An index of several fields is searched by its first: "supplier;ponumber" gives "supplier",
    // and an empty index falls back to ponumber.
    const QString field = poh.IndexFieldNames().section(u';', 0, 0);
    return LocateTyped(poh, field.isEmpty() ? QStringLiteral("ponumber") : field, searchText_);
}

void POInquiryData::PostPendingEdits()
{
    // Anything but browsing counts here, so a note or file link being inserted is posted as well
    // as one being edited.
    for (TtbTable* table : { &podetnt, &podtatch })
        if (table->Active() && table->State() != TDataSetState::dsBrowse)
            table->Post();
    // These are posted in edit state only, with the order header last; a closed table is not in
    // that state and is skipped. If one Post throws, the tables after it are not posted.
    for (TtbTable* table : { &pod, &POVar, &poh })
        if (table->State() == TDataSetState::dsEdit)
            table->Post();
}

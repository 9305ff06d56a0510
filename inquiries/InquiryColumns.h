#pragma once
// The columns the order inquiries offer: per grid, each field with its label,
// its Show/Hide Columns group (the field's tag: 0 not offered, 1 alone, 2 job,
// 3 equipment, 4 item information), its width and display format; the
// columns of host features the company lacks withdrawn; and the first-use
// column lists of grids without a saved layout.

#include <vector>

#include <QString>
#include <QStringList>

#include "inquiries/OrderFiles.h"

class TDataSet;

struct InquiryColumn {
    InquiryColumn(QString fieldName, QString caption, int columnGroup = 1, int columnWidth = 10,
        QString displayFormat = {}, QStringList shownValues = {})
        : field(std::move(fieldName))
        , label(std::move(caption))
        , group(columnGroup)
        , width(columnWidth)
        , format(std::move(displayFormat))
        , values(std::move(shownValues))
    {
    }
    QString field;
    QString label;
    int group = 1;
    int width = 10;
    QString format;
    QStringList values; // "text\tcode": a stored code shown by its text
};

// Labels, groups, widths, formats and shown texts of codes onto table's
// fields (fields it lacks are skipped).
void DescribeColumns(TDataSet& table, const std::vector<InquiryColumn>& columns);

// Hides and withdraws (group 0) the columns the host cannot fill: extra
// without extras, job, extra, cost code and category without job cost,
// category without standard categories, equipment and its cost code without
// equipment, and the named tax fields without host tax.
void WithdrawHostColumns(TDataSet& table, const QStringList& taxFields, bool jobColumns = true);

// Column lines ("field\twidth\tlabel") of the named fields that are still
// offered or shown first, in the order given, from the fields' labels and
// widths.
QStringList ColumnLines(const TDataSet& table, const QStringList& fields);

// Every field of table that is offered (group above 0), in field order.
QStringList OfferedFields(const TDataSet& table);

// The order inquiry's grids. Over the history files the order grid has no
// user fields and offers the header note as an ordinary column, the line
// grid has no requisition, units in SUM or notes flag and shows the unit
// rate unformatted, and the invoice line number reads "Invoice".
std::vector<InquiryColumn> OrderColumns(OrderFiles files = OrderFiles::Live);
std::vector<InquiryColumn> OrderLineColumns(OrderFiles files = OrderFiles::Live);
std::vector<InquiryColumn> ChangeOrderColumns();
std::vector<InquiryColumn> ChangeOrderLineColumns();
std::vector<InquiryColumn> ReceiptLineColumns();
std::vector<InquiryColumn> InvoiceLineColumns(OrderFiles files = OrderFiles::Live);

// The line grids of the windows by job, vendor and equipment.
enum class OrdersByMaster { Job, Vendor, Equipment };
std::vector<InquiryColumn> MasterLineColumns(OrdersByMaster window);
std::vector<InquiryColumn> MasterChangeLineColumns(OrdersByMaster window);

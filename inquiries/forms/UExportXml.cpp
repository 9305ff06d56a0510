/*
 * Lists the order headers in a table, sorts them in memory and writes the selected ones to an XML
 * file. The constructor reads the database table once and copies it into the grid, where each cell
 * holds a display text and, under kSortRole, a string made for comparing. Title clicks rearrange
 * the cells by those strings without a new read. The export takes order numbers from the cells of
 * column 0, passes them to ExportOrdersXml and then drops the rows from the grid only.
 */
#include "inquiries/forms/UExportXml.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/host/KQGlobals.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"

namespace {

constexpr int kExportXmlHelp = 7701;

struct ExportColumn {
    const char* caption;
    const char* field;
};

// The array position is the grid column. The order number must stay first: the sort breaks ties on
// column 0 and the export reads the numbers from it.
constexpr ExportColumn kExportColumns[] = {
    { "PO Number", "ponumber" },
    { "Original Amount", "poorigamount" },
    { "Requisition No", "requisitionno" },
    { "Requested By", "requestedby" },
    { "PO Date", "podate" },
    { "Delivery Date", "deliverydate" },
    { "Vendor Code", "supplier" },
    { "Vendor Name", "supname" },
    { "Job", "job" },
    { "Revised Amount", "porevisedamt" },
};

// The value a column sorts by: dates as yyyymmdd, numbers padded, text as it stands.
constexpr int kSortRole = Qt::UserRole + 1;

}

TExportXml::TExportXml(TtbDatabase& database, QWidget* parent)
    : QWidget(parent)
    , database_(database)
{
    setObjectName(QStringLiteral("ExportXml"));
    setWindowTitle(QStringLiteral("Export Purchase Orders as XML File"));
    auto* layout = new QVBoxLayout(this);
    POHeaderGrid = new QTableWidget(this);
    POHeaderGrid->setColumnCount(int(std::size(kExportColumns)));
    QStringList captions;
    for (const ExportColumn& column : kExportColumns)
        captions << QLatin1String(column.caption);
    POHeaderGrid->setHorizontalHeaderLabels(captions);
    POHeaderGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    POHeaderGrid->setSelectionMode(QAbstractItemView::MultiSelection);
    POHeaderGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(POHeaderGrid, 1);

    TtbTable orders(&database_);
    OpenTableOn(orders, "poheader", "ponumber");
    const QString dateFormat = FormatSettings::ShortDateFormat();
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const int row = POHeaderGrid->rowCount();
        POHeaderGrid->insertRow(row);
        for (int c = 0; c < int(std::size(kExportColumns)); ++c) {
            // A field is looked up by name for each cell, and the type of its value, not the
            // column, decides how it is shown and sorted.
            const TField& field = fieldaccess::fieldOf(orders, kExportColumns[c].field);
            const QVariant value = field.Value();
            auto* item = new QTableWidgetItem;
            if (value.typeId() == QMetaType::QDate) {
                item->setText(value.toDate().toString(dateFormat));
                // Year first makes text order equal date order: 5 March 2024 gives 20240305, which
                // sorts before 20241201 whatever the display format. An invalid date gives an
                // empty key and sorts first.
                item->setData(kSortRole, value.toDate().toString(QStringLiteral("yyyyMMdd")));
            } else if (value.typeId() == QMetaType::Double) {
                item->setText(MoneyText(value.toDouble()));
                // Adding 1e12 keeps amounts above -1e12 positive, and zero padding to 20
                // characters lets them compare as text. 1250.5 becomes 001000000001250.5000 and -5
                // becomes 000999999999995.0000, so the negative amount sorts lower.
                item->setData(kSortRole, QStringLiteral("%1").arg(value.toDouble() + 1e12, 20, 'f', 4, u'0'));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setText(field.AsString().trimmed());
                // Lower case makes the sort ignore case, while the text shown keeps its own.
                item->setData(kSortRole, field.AsString().trimmed().toLower());
            }
            POHeaderGrid->setItem(row, c, item);
        }
    }

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Path and File name to export"), this));
    FileEdit = new QLineEdit(QDir(ExportFileFolder).filePath(QStringLiteral("QZOrders.XML")), this);
    // The box is as wide as its path, so the window opens showing it whole.
    const auto fitPath = [this] {
        constexpr int textMargins = 16;
        FileEdit->setMinimumWidth(FileEdit->fontMetrics().horizontalAdvance(FileEdit->text()) + textMargins);
    };
    // Called once by hand because textChanged reports only later changes, not the text the box was
    // created with.
    fitPath();
    connect(FileEdit, &QLineEdit::textChanged, this, fitPath);
    fileRow->addWidget(FileEdit, 1);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(BrowseBtn);
    layout->addLayout(fileRow);
    auto* buttons = new QHBoxLayout;
    ExportBtn = new QPushButton(QStringLiteral("Export Data as XML"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addStretch();
    for (QPushButton* button : { ExportBtn, CloseBtn, HelpBtn })
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(POHeaderGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int column) { POHeaderGridTitleButtonClick(column); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kExportXmlHelp); });
}

// Sorts by taking the cells out of the grid, ordering whole rows as lists and putting the cells
// back.
void TExportXml::POHeaderGridTitleButtonClick(int column)
{
    // Must be worked out before sortColumn_ is overwritten. Clicking column 3 three times gives
    // ascending, descending, ascending; a click on another column starts ascending again. The
    // initial sortColumn_ of -1 matches no column, so the first click is ascending.
    descending_ = column == sortColumn_ && !descending_;
    sortColumn_ = column;
    // The order number breaks ties, so the list is always in one order.
    QList<QList<QTableWidgetItem*>> rows;
    for (int r = 0; r < POHeaderGrid->rowCount(); ++r) {
        QList<QTableWidgetItem*> items;
        // takeItem hands ownership of the cell over from the table, which setItem below needs: a
        // table does not accept an item that still belongs to one.
        for (int c = 0; c < POHeaderGrid->columnCount(); ++c)
            items << POHeaderGrid->takeItem(r, c);
        rows << items;
    }
    // The pair compares the clicked column first and the order number only when those are equal.
    const auto key = [column](const QList<QTableWidgetItem*>& row) {
        return std::pair { row[column]->data(kSortRole).toString(), row[0]->data(kSortRole).toString() };
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        // Swapping the operands reverses the whole pair, so in descending order the order numbers
        // within a tie run downwards too.
        return descending_ ? key(b) < key(a) : key(a) < key(b);
    });
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            POHeaderGrid->setItem(r, c, rows[r][c]);
}

void TExportXml::BrowseClick()
{
    FileRequest request;
    request.caption = windowTitle();
    request.startFolder = ExportFileFolder;
    request.fileName = FileEdit->text();
    request.filter = QStringLiteral("XML|*.xml");
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileEdit->setText(*chosen);
}

void TExportXml::Button1Click()
{
    // The rows in the order they were selected.
    QList<int> rows;
    for (const QModelIndex& index : POHeaderGrid->selectionModel()->selectedRows())
        rows << index.row();
    QStringList numbers;
    // The numbers are read before a row is removed, while the row indexes still fit the grid.
    for (const int row : std::as_const(rows))
        numbers << POHeaderGrid->item(row, 0)->text();
    // An exception here skips the removal below, so the orders stay in the list and can be
    // exported again.
    ExportOrdersXml(database_, numbers, FileEdit->text().trimmed());
    // Rows are removed from the bottom up because a removal shifts those beneath it. For rows 2
    // and 5, removing 2 first would turn 5 into 4 and the wrong order would go.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : std::as_const(rows))
        POHeaderGrid->removeRow(row);
    POHeaderGrid->clearSelection();
}

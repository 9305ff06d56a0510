#include "inventory/forms/UIssuesZoom.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inventory/IssueEntry.h"
#include "orders/LineHostCodes.h"
#include "platform/db/Table.h"
#include "platform/ui/GuardedStep.h"

namespace {

// A read-only table of titled columns.
QTableWidget* zoomTable(const QStringList& titles, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(titles.size()), parent);
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void addZoomRow(QTableWidget& table, const QStringList& values)
{
    const int row = table.rowCount();
    table.insertRow(row);
    for (int column = 0; column < values.size(); ++column)
        table.setItem(row, column, new QTableWidgetItem(values.at(column)));
}

QString zoomFigure(double value) { return QString::number(value, 'f', 2); }

// The rows of file whose index begins with key, each as the fields named.
void fillZoomRows(QTableWidget& table, const char* file, const char* index, const QString& key,
    std::initializer_list<const char*> fields)
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QLatin1String(file));
    rows.SetIndexFieldNames(QLatin1String(index));
    rows.Open();
    rows.SetRange({ key }, { key });
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList values;
        for (const char* field : fields) {
            const TField& value = rows.FieldByName(QLatin1String(field));
            values << (value.DataType() == TFieldType::ftFloat ? zoomFigure(value.AsFloat()) : value.AsString().trimmed());
        }
        addZoomRow(table, values);
    }
}

}

TIssuesZoom::TIssuesZoom(inventory::IssueEntry& entry, QWidget* parent)
    : QDialog(parent)
    , entry_(entry)
{
    setObjectName(QStringLiteral("IssuesZoom"));
    setWindowTitle(QStringLiteral("Additional Information"));
    const TDataSet& line = entry.Lines;
    const auto text = [&line](const char* field) { return line.FieldByName(QLatin1String(field)).AsString(); };
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    const QString job = text("job");
    if (!IsBlank(job) && KQJCDM != nullptr) {
        const HostJobCostDetail detail = ReadHostJobCostDetail(job, text("extra"), text("costcode"), text("category"));
        auto* jobInfo = new QWidget(Pages);
        jobInfo->setObjectName(QStringLiteral("JobInfo"));
        auto* form = new QFormLayout(jobInfo);
        const auto row = [jobInfo, form](const QString& caption, const QString& shown) {
            form->addRow(caption, new QLabel(shown, jobInfo));
        };
        const auto code = [](const QString& value, const QString& description) -> QString {
            return value.trimmed() + QStringLiteral("  ") + description;
        };
        row(JobTerm, code(job, detail.jobDescription));
        if (ExtrasInUse)
            row(ExtraTerm, code(text("extra"), detail.extraDescription));
        row(CostCodeTerm, code(text("costcode"), detail.costCodeDescription));
        if (StdCategoriesExist)
            row(CategoryTerm, code(text("category"), detail.categoryDescription));
        const auto figure = [&detail](double value) { return detail.figuresFound ? zoomFigure(value) : QString(); };
        row(QStringLiteral("Current Budget"), figure(detail.budget));
        row(QStringLiteral("Current Commitment"), figure(detail.commitment));
        row(QStringLiteral("Current JTD Cost"), figure(detail.jobToDateCost));
        Pages->addTab(jobInfo, QStringLiteral("Job Info"));
    }

    const QString item = text("itemcode").trimmed();
    if (!item.isEmpty()) {
        auto* itemInfo = zoomTable({ QStringLiteral("Item Code"), QStringLiteral("Description"),
                                       QStringLiteral("Stocking UOM"), QStringLiteral("Purchase UOM"),
                                       QStringLiteral("Qty on Hand"), QStringLiteral("Currently on Order"),
                                       QStringLiteral("Current Reserved") },
            Pages);
        fillZoomRows(*itemInfo, "itmmastr", "itemcode", item,
            { "itemcode", "itemdescription", "stockinguom", "defaultpouom", "quantityonhand", "quantityonorder",
                "reservedqty" });
        Pages->addTab(itemInfo, QStringLiteral("Item Info"));

        auto* alternatesPage = new QWidget(Pages);
        auto* alternatesLayout = new QVBoxLayout(alternatesPage);
        Alternates = zoomTable({ QStringLiteral("Alternate Item"), QStringLiteral("Description") }, alternatesPage);
        fillZoomRows(*Alternates, "icaltern", "itemcode", item, { "alternate", "description" });
        auto* suppliers = zoomTable({ QStringLiteral("Supplier"), QStringLiteral("Suppliers Code"),
                                        QStringLiteral("Contract Price"), QStringLiteral("Most Recent") },
            alternatesPage);
        fillZoomRows(*suppliers, "icsuppitms", "itemcode", item,
            { "supplier", "suppliersitemcode", "contractprice", "mostrecentprice" });
        ReplaceBtn = new QPushButton(QStringLiteral("&Replace"), alternatesPage);
        ReplaceBtn->setEnabled(Alternates->rowCount() > 0);
        connect(ReplaceBtn, &QPushButton::clicked, this, [this] { guarded([this] { ReplaceClick(); }); });
        alternatesLayout->addWidget(Alternates);
        alternatesLayout->addWidget(ReplaceBtn);
        alternatesLayout->addWidget(suppliers);
        Pages->addTab(alternatesPage, QStringLiteral("Alternate Items/Suppliers"));

        auto* locations = zoomTable({ QStringLiteral("Location"), QStringLiteral("Bin"), QStringLiteral("Qty on hand"),
                                        QStringLiteral("Value on hand"), QStringLiteral("Max qty"),
                                        QStringLiteral("Min qty"), QStringLiteral("Reorder qty"),
                                        QStringLiteral("Reserved qty") },
            Pages);
        fillZoomRows(*locations, "itemlocs", "itemcode", item,
            { "location", "binlocation", "qtyonhand", "valueonhand", "maxquantity", "minquantity", "reorderquantity", "reservedqty" });
        Pages->addTab(locations, QStringLiteral("Location Information"));

        auto* set = zoomTable({ QStringLiteral("Set item"), QStringLiteral("Set Qty per UOM"), QStringLiteral("Description") },
            Pages);
        fillZoomRows(*set, "icitmset", "itemcode;setitem", item, { "setitem", "setqty", "description" });
        Pages->addTab(set, QStringLiteral("Set Components"));
    }

    if (!IsBlank(text("equipment"))) {
        auto* equipment = zoomTable({ EquipmentTerm, EqCostCodeTerm, QStringLiteral("Description") }, Pages);
        addZoomRow(*equipment, { text("equipment").trimmed(), text("equipcostcode").trimmed(),
                                   HostStdEquipCostCodeDescription(text("equipcostcode")) });
        Pages->addTab(equipment, QStringLiteral("Equipment Detail"));
    }
    resize(640, 320);
}

void TIssuesZoom::ReplaceClick()
{
    if (Alternates == nullptr || Alternates->currentRow() < 0)
        return;
    const QString alternate = Alternates->item(Alternates->currentRow(), 0)->text();
    TDataSet& lines = entry_.Lines;
    if (lines.State() == TDataSetState::dsBrowse)
        lines.Edit();
    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(alternate);
    accept();
}

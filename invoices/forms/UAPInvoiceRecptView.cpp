/*
 * Presents a single receipt read-only, with header figures as labels above a grid of its lines.
 * The constructor copies the figures from the caller's current record and opens its own table on
 * the same database, limited to that receipt's number. LineColumns decides which columns appear
 * from the host's global settings, and the grid takes its list as it stands. Nothing is written
 * back.
 */
#include "invoices/forms/UAPInvoiceRecptView.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/MoneyFormat.h"
#include "data/forms/GridHelpers.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"

namespace {

// A host width of zero or less counts as not set: for the job column 0 gives 10, while 14 stays
// 14.
int hostWidthOr(int width, int fallback) { return width > 0 ? width : fallback; }

}

// Reads the host's settings on each call, so they must be loaded before the dialog is built. With
// no job width set and "Job" as the term, the job entry comes out as "job\t10\tJob".
QStringList TAPInvoiceRecptView::LineColumns()
{
    const auto& widths = CodeMasks.CodeDisplayWidth;
    struct Column {
        const char* field;
        int width;
        QString title;
        bool shown;
    };
    // The order here is the order of the columns in the grid. A column that depends on two
    // settings needs both: extra shows only if job costing is present and extras are in use.
    const Column columns[] = {
        { "ponumber", 10, QStringLiteral("PONumber"), true },
        { "qtyreceived", 11, QStringLiteral("Qty Recd"), true },
        { "valuereceived", 10, QStringLiteral("Value"), true },
        { "job", hostWidthOr(widths.job, 10), JobTerm, JCPresent },
        { "extra", 7, ExtraTerm, JCPresent && ExtrasInUse },
        { "costcode", hostWidthOr(widths.costCode, 9), CostCodeTerm, JCPresent },
        { "category", 4, CategoryTerm, JCPresent && StdCategoriesExist },
        { "itemcode", 12, QStringLiteral("Item Code"), true },
        { "glaccount", hostWidthOr(widths.glAccount, 25), QStringLiteral("Account"), true },
        { "equipment", hostWidthOr(widths.equipment, 12), EquipmentTerm, EQPresent },
        { "equipcostcode", hostWidthOr(widths.eqCostCode, 15), EqCostCodeTerm, EQPresent },
        { "notes", 10, QStringLiteral("Notes"), true },
        { "retentioncode", 6, QStringLiteral("Retainage Code"), true },
        { "taxamount", 10, QStringLiteral("Tax Amount"), TaxInUse() },
        { "taxgroup", 10, QStringLiteral("Tax Group"), TaxInUse() },
    };
    QStringList lines;
    for (const Column& column : columns)
        if (column.shown)
            lines << QStringLiteral("%1\t%2\t%3")
                         .arg(QLatin1String(column.field))
                         .arg(column.width)
                         .arg(column.title);
    return lines;
}

TAPInvoiceRecptView::TAPInvoiceRecptView(const TtbTable& receipt, QWidget* parent)
    : QDialog(parent)
    , lines_(receipt.Database())
{
    setObjectName(QStringLiteral("APInvoiceRecptView"));
    setWindowTitle(QStringLiteral("Receipt Details"));
    // Kept exactly as stored for the range below, since trimming could stop it matching a padded
    // key; only the label shows it trimmed.
    const QString number = fieldaccess::text(receipt, "recnumber");
    lines_.SetTableName(QStringLiteral("rectrans"));
    lines_.SetIndexFieldNames(QStringLiteral("recnumber;ponumber"));
    lines_.SetReadOnly(true);
    lines_.Open();
    // The index starts with recnumber, so giving just that field as both ends keeps all lines of
    // this receipt, sorted by order number.
    lines_.SetRange({ number }, { number });

    auto* header = new QFormLayout;
    // The labels hold plain text copies, so they stay as they are if the caller's table later
    // moves to another receipt.
    const auto shown = [&](const QString& caption, const QString& text) {
        auto* label = new QLabel(text, this);
        header->addRow(caption, label);
        return label;
    };
    ReceiptNo = shown(QStringLiteral("Receipt No."), number.trimmed());
    Supplier = shown(QStringLiteral("Supplier"), fieldaccess::text(receipt, "supplier").trimmed());
    Date = shown(QStringLiteral("Date"),
        QLocale().toString(
            fieldaccess::fieldOf(receipt, "recdate").AsDateTime().date(), QLocale::ShortFormat));
    Value = shown(
        QStringLiteral("Value"), MoneyText(fieldaccess::number(receipt, "recvalue")));

    Lines = new TDBGrid(this);
    Lines->SetDataSource(&dsLines_);
    Lines->SetReadOnly(true);
    Lines->SetSelected(LineColumns());
    Lines->SetControlType({ QStringLiteral("notes;RichEdit;richedit;F") });
    // A blank code shows as an empty cell of the window's colour.
    Lines->SetCellColors([](const QString& field, const GridRow& row, QColor&, QColor& background) {
        // Names are in lower case to match the lowered field name. A code of spaces alone counts
        // as blank; columns not listed, such as extra and category, keep their normal background.
        static const QStringList codes = { QStringLiteral("job"), QStringLiteral("equipment"),
            QStringLiteral("equipcostcode"), QStringLiteral("costcode"), QStringLiteral("glaccount") };
        if (codes.contains(field.toLower()) && row.Value(field).toString().trimmed().isEmpty())
            background = QPalette().color(QPalette::Window);
    });
    // Comes after the grid has been created and given its control types, because the call receives
    // only the dialog and has to find the rich-text columns there.
    ReplaceRichEditColumns(*this, UseRichText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(Lines, 1);
    layout->addWidget(buttons);
    resize(760, 360);
}

TAPInvoiceRecptView::~TAPInvoiceRecptView() { lines_.Close(); }

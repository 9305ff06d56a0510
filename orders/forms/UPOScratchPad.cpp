/*
 * Draws a drop-down pad over the rows of a POScratchPad, which it refers to but does not own. The
 * owner calls Expand with the button's rectangle, which refreshes the rows, shows the total and
 * takes the focus; while the pad is open TotalChanged keeps the footer current. Collapse posts a
 * pending row, hides the pad and then tells the owner through OnClosed.
 */
#include "orders/forms/UPOScratchPad.h"

#include <QTableView>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "orders/ScratchPad.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/KeyPreview.h"

namespace {

// SYSDESC scratchq1..3, else "Q1".."Q3".
QString scratchQuantityCaption(int n)
{
    TtbTable& sysdesc = QZDM->sysdesc;
    openIfClosed(sysdesc);
    sysdesc.First();
    const QString caption
        = sysdesc.IsEmpty() ? QString() : sysdesc.FieldByName(QStringLiteral("scratchq%1").arg(n)).AsString();
    // Blanks count as no caption, so n = 2 gives Q2; a real caption is returned untrimmed.
    return caption.trimmed().isEmpty() ? QStringLiteral("Q%1").arg(n) : caption;
}

}

TPOScratchPad::TPOScratchPad(POScratchPad& pad, bool colourNegatives, QWidget* parent)
    : QFrame(parent)
    , pad_(pad)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("ScratchPad"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    Grid = new TDBGrid(this);
    Grid->setObjectName(QStringLiteral("ScratchGrid"));
    Grid->SetDataSource(&pad_.dsRows);
    // The format is set on the fields of the pad's dataset, not on the grid, so another view of
    // Rows shows it too.
    for (const char* name : { "rate", "q1", "q2", "q3", "amount" })
        pad_.Rows.FieldByName(QLatin1String(name)).SetDisplayFormat(QStringLiteral("0.00"));
    Grid->SetSelected({ QStringLiteral("description\t16\tDescription"),
        QStringLiteral("action\t4\tAction +/-"), QStringLiteral("uom\t5\tUOM"),
        QStringLiteral("rate\t8\tRate"), QStringLiteral("q1\t6\t") + scratchQuantityCaption(1),
        QStringLiteral("q2\t6\t") + scratchQuantityCaption(2),
        QStringLiteral("q3\t6\t") + scratchQuantityCaption(3), QStringLiteral("amount\t10\tAmount") });
    Grid->SetShowFooter(true);
    if (colourNegatives)
        Grid->SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor&) {
            static const QStringList figures = { QStringLiteral("rate"), QStringLiteral("amount"),
                QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3") };
            // An empty value converts to 0 and keeps its colour; red starts below zero.
            if (figures.contains(field, Qt::CaseInsensitive) && row.Value(field).toDouble() < 0)
                text = Qt::red;
        });
    layout->addWidget(Grid);
    pad_.TotalChanged = [this](double total) { ShowTotal(total); };
    (new KeyPreview(this))->bind(Qt::Key_F2, [this] { Collapse(); });
    resize(kWidth, 180);
    hide();
}

QRect TPOScratchPad::CurrentCellRect(TDBGrid& grid, QWidget& window)
{
    QTableView& view = grid.View();
    const QRect cell = view.visualRect(view.currentIndex());
    // visualRect is relative to the view's viewport, so the corner is mapped from there; window
    // must be an ancestor of it.
    return QRect(view.viewport()->mapTo(&window, cell.topLeft()), cell.size());
}

// With kWidth 450, a button at 600 puts the pad at 150, ending at the button; one at 450 or 300
// leaves the pad starting at the button.
int TPOScratchPad::PadLeft(int buttonLeft) { return buttonLeft > kWidth ? buttonLeft - kWidth : buttonLeft; }

void TPOScratchPad::Expand(const QRect& buttonRect)
{
    move(PadLeft(buttonRect.left()), buttonRect.bottom());
    pad_.Rows.Refresh();
    ShowTotal(pad_.Total());
    show();
    raise();
    Grid->setFocus();
}

void TPOScratchPad::Collapse()
{
    TDataSet& rows = pad_.Rows;
    // Post comes before hide: if it throws, the pad stays open and OnClosed is not called.
    if (rows.State() == TDataSetState::dsEdit || rows.State() == TDataSetState::dsInsert)
        rows.Post();
    hide();
    if (OnClosed)
        OnClosed();
}

void TPOScratchPad::ShowTotal(double total)
{
    Grid->SetColumnFooter(QStringLiteral("amount"), MoneyText(total));
}

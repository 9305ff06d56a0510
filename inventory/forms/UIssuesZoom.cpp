/*
 * Adapts the order line zoom to stock issue lines by passing the base class a changed wording. The
 * wording is complete before the base constructor runs, so later changes to it would not reach the
 * base.
 */
#include "inventory/forms/UIssuesZoom.h"

#include <QCheckBox>

#include "inventory/IssueEntry.h"
#include "platform/ui/Help.h"

namespace {

constexpr int issueZoomHelp = 650;

DetailZoomWording issueZoomWording()
{
    DetailZoomWording wording;
    wording.itemCode = QStringLiteral("Item Code");
    wording.alternatesPage = QStringLiteral("Alternate Items/Suppliers");
    // An issue line is kept in stocking units.
    wording.lineUnits = false;
    wording.stockTitles = { QStringLiteral("Location"), QStringLiteral("Bin"), QStringLiteral("Qty on hand"),
        QStringLiteral("Value on hand"), QStringLiteral("Max qty"), QStringLiteral("Min qty"),
        QStringLiteral("Reorder qty"), QStringLiteral("Reserved qty") };
    // Only the first three default columns are kept in each list; mid returns a shorter list
    // whole.
    wording.alternateColumns = wording.alternateColumns.mid(0, 3);
    wording.setColumns = wording.setColumns.mid(0, 3);
    return wording;
}

}

TIssuesZoom::TIssuesZoom(inventory::IssueEntry& entry, QWidget* parent)
    : TPODetailZoom(entry.Lines, parent, issueZoomWording())
{
    setObjectName(QStringLiteral("IssuesZoom"));
    BoughtOut->hide();
    BindFocusedHelp(*this, issueZoomHelp);
}

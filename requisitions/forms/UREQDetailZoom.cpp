/*
 * Builds the zoom for one requisition line by handing the order line zoom a set of requisition
 * captions, collected first in requisitionWording(); what the dialog does beyond its wording comes
 * from the base class.
 */
#include "requisitions/forms/UREQDetailZoom.h"

namespace {

DetailZoomWording requisitionWording()
{
    DetailZoomWording wording;
    wording.itemCode = QStringLiteral("Item Code");
    wording.orderUnit = QStringLiteral("Current Order UOM");
    wording.conversion = QStringLiteral("Current Conversion");
    wording.stockTitles = { QStringLiteral("Location"), QStringLiteral("Bin"), QStringLiteral("Qty on hand"),
        QStringLiteral("Value on hand"), QStringLiteral("Max qty"), QStringLiteral("Min qty"),
        QStringLiteral("Reorder qty"), QStringLiteral("Reserved qty") };
    return wording;
}

}

TREQDetailZoom::TREQDetailZoom(TDataSet& line, QWidget* parent)
    : TPODetailZoom(line, parent, requisitionWording())
{
}

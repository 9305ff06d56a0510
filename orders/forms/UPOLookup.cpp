/*
 * Lists the order headers through a read-only table of the dialog's own and lets the user find one
 * by number, vendor or job. SearchByChange sets index, columns and order_ together, and the Search
 * callback reads order_ when it is called, so a change of order applies to the next search. The
 * vendor check box lays a filter over the same table. Closing takes the number of the current row
 * when the dialog was accepted.
 */
#include "orders/forms/UPOLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/DialogSettings.h"
#include "data/GridCaptions.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "platform/db/Field.h"
#include "platform/db/Filter.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"

namespace {

const QString settingsSection = QStringLiteral("POLookupList");
constexpr int codeWidth = 10;

}

TPOOrderLookup::TPOOrderLookup(const QString& vendor, QWidget* parent)
    : TLookupDialog(parent)
    , PickerVendor(vendor)
    , SearchBy(new QComboBox(this))
    , SameVendor(new QCheckBox(QStringLiteral("Show orders with same vendor"), this))
{
    setWindowTitle(QStringLiteral("Order Lookup"));
    SetUpperCaseSearch(HostCodeFormat.vendorUpper || HostCodeFormat.jobUpper);
    SearchBy->addItems({ QStringLiteral("Order"), QStringLiteral("Vendor"), QStringLiteral("Job") });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Search By"), this));
    row->addWidget(SearchBy);
    row->addStretch();
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->insertLayout(1, row);
    // Index 3 already counts the search row just inserted at 1; the base dialog's layout must be a
    // vertical box for both inserts.
    layout->insertWidget(3, SameVendor);
    SameVendor->setVisible(!vendor.trimmed().isEmpty());

    Orders.SetDatabase(&QZDM->KQDATA);
    Orders.SetTableName(QStringLiteral("poheader"));
    Orders.SetReadOnly(true);
    Orders.Open();
    SetLineEditMasks(Orders);
    SetLookupSource(&dsOrders);
    Search = [this](TDataSet& orders, const QString& text) { return SearchOrders(orders, order_, text); };
    const QString stored = ReadDialogSetting(settingsSection, QStringLiteral("Sort"), QStringLiteral("0"));
    // A stored value other than 1 or 2 falls back to the order number.
    SearchByChange(stored == QLatin1String("1") ? ByVendor : stored == QLatin1String("2") ? ByJob : ByOrder);
    Orders.First();

    // activated comes from the user's choice alone, not from the setCurrentIndex in
    // SearchByChange, so restoring the stored order writes no setting.
    connect(SearchBy, &QComboBox::activated, this, [this](int order) {
        SearchByChange(order);
        WriteDialogSetting(settingsSection, QStringLiteral("Sort"), QString::number(order));
        SearchEdit->setFocus();
    });
    connect(SameVendor, &QCheckBox::toggled, this, &TPOOrderLookup::SameVendorClick);
    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { reject(); }, KeyMoment::Release);
}

TPOOrderLookup::~TPOOrderLookup() { Orders.Close(); }

void TPOOrderLookup::SearchByChange(int order)
{
    order_ = order;
    SearchBy->setCurrentIndex(order);
    const QString number = QStringLiteral("ponumber\t12\tPO Number");
    const QString date = QStringLiteral("podate\t10\tPO Date");
    const QString vendor = QStringLiteral("supplier\t10\tVendor");
    const QString name = QStringLiteral("supname\t30\tVendor Name");
    const QString job = QStringLiteral("job\t10\t") + JobTerm;
    switch (order) {
    case ByVendor:
        // The second key column keeps the orders of one vendor in number order.
        Orders.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
        Grid->SetSelected({ vendor, name, number, date, job });
        break;
    case ByJob:
        Orders.SetIndexFieldNames(QStringLiteral("job"));
        Grid->SetSelected({ job, number, date, vendor, name });
        break;
    default:
        Orders.SetIndexFieldNames(QStringLiteral("ponumber"));
        Grid->SetSelected({ number, job, date, vendor, name });
        break;
    }
}

void TPOOrderLookup::SameVendorClick(bool checked)
{
    // The vendor is a value of the filter, quoted, never part of its syntax.
    Orders.SetFilter(QStringLiteral("supplier=") + QuotedStr(PickerVendor));
    Orders.SetFiltered(checked);
}

bool TPOOrderLookup::SearchOrders(TDataSet& orders, int order, const QString& text)
{
    if (order == ByOrder)
        return SearchPartial(orders, QStringLiteral("ponumber"), text);
    const QString field = order == ByVendor ? QStringLiteral("supplier") : QStringLiteral("job");
    // all_of is true for an empty text, so emptiness is tested apart; an empty text takes the
    // leading-blanks search.
    const bool digits
        = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // With width 10, 123 is sought as seven blanks and 123. Digits not found this way end in false
    // and are not tried behind fewer blanks.
    if (digits && SearchRightJustified(orders, field, text, codeWidth))
        return true;
    return !digits && SearchWithLeadingBlanks(orders, field, text, 9);
}

void TPOOrderLookup::Closing(int result)
{
    // The number is read while the filter still holds, because dropping the filter can change the
    // current row. With an empty list PickedOrderNumber stays as it was, even on OK.
    if (result == Accepted && !Orders.IsEmpty())
        PickedOrderNumber = Orders.FieldByName(QStringLiteral("ponumber")).AsString();
    Orders.SetFiltered(false);
}

/*
 * Lets the user pick a vendor by name or by code. SearchByChange keeps the column order, the sort
 * order and searchField_ in step, and the search reads searchField_ at each call, so it follows a
 * change without being set again. The chosen order is saved as a dialog setting and read back when
 * the dialog is next built. On OK, Closing returns code and name of the current row through two
 * globals.
 */
#include "data/host/forms/UVendorLookup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/DialogSettings.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"

QString LookupVendorCode;
QString LookupVendorName;

namespace {

const QString vendorListSection = QStringLiteral("VendorList");
// These are the positions of the items in SearchBy, so they must match the order in which addItems
// receives them.
constexpr int byName = 0;
constexpr int byCode = 1;
constexpr int vendorKeyWidth = 10;

}

TVendorLookup::TVendorLookup(QWidget* parent)
    : TLookupDialog(parent)
    , SearchBy(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Vendor Lookup"));
    // Set once for the dialog, so it holds for searches by name as well as by code.
    SetUpperCaseSearch(HostCodeFormat.vendorUpper);
    SearchBy->addItems({ QStringLiteral("Name"), QStringLiteral("Code") });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Search By"), this));
    row->addWidget(SearchBy);
    row->addStretch();
    qobject_cast<QVBoxLayout*>(layout())->insertLayout(0, row);

    Vendors.SetDatabase(KQAPDM->KQSUPPLIERS.Database());
    Vendors.SetTableName(KQAPDM->KQSUPPLIERS.TableName());
    Vendors.SetReadOnly(true);
    Vendors.Open();
    SetLookupSource(&dsVendors);
    Search = [this](TDataSet& vendors, const QString& text) {
        return SearchVendor(vendors, searchField_, text);
    };

    // The setting counts the other way round from the combo box: "1" means name, which is index 0,
    // and "0" means code, which is index 1. Without a stored value the default "0" gives code
    // order.
    const bool nameOrder = ReadDialogSetting(vendorListSection, QStringLiteral("Sort"), QStringLiteral("0"))
        != QLatin1String("0");
    SearchBy->setCurrentIndex(nameOrder ? byName : byCode);
    // setCurrentIndex does not emit activated, so columns, order and search field have to be set
    // up by this call. The connection below then handles and saves choices made by the user.
    SearchByChange(SearchBy->currentIndex());
    connect(SearchBy, &QComboBox::activated, this, [this](int index) {
        SearchByChange(index);
        WriteDialogSetting(vendorListSection, QStringLiteral("Sort"),
            index == byName ? QStringLiteral("1") : QStringLiteral("0"));
        SearchEdit->setFocus();
    });
    Vendors.First();

    auto* keys = new KeyPreview(this);
    // F3 cancels the dialog, and since Closing copies only for Accepted, the globals stay
    // unchanged.
    keys->bind(
        Qt::Key_F3, [this] { reject(); }, KeyMoment::Release);
}

TVendorLookup::~TVendorLookup() { Vendors.Close(); }

void TVendorLookup::SearchByChange(int index)
{
    const QString code = QStringLiteral("VENDOR\t10\tVendor");
    const QString name = QStringLiteral("VNAME\t30\tVendor Name");
    if (index == byName) {
        Grid->SetSelected({ name, code });
        // Sorting by the same field that is searched keeps neighbouring matches together in the
        // list.
        Vendors.SetIndexFieldNames(QStringLiteral("VNAME"));
        searchField_ = QStringLiteral("VNAME");
    } else {
        Grid->SetSelected({ code, name });
        Vendors.SetIndexFieldNames(QStringLiteral("VENDOR"));
        searchField_ = QStringLiteral("VENDOR");
    }
}

// The text decides the kind of search: "123" is right-justified to 10 characters, so it is sought
// behind seven blanks, while "AB12" is tried as typed and then behind blanks.
bool TVendorLookup::SearchVendor(TDataSet& vendors, const QString& field, const QString& text)
{
    // Vendor codes are kept right-justified: a number typed is most likely
    // such a code, any other text may follow a few blanks.
    if (IsWholeNumber(text))
        return SearchRightJustified(vendors, field, text, vendorKeyWidth);
    // Nine blanks are one fewer than vendorKeyWidth, so even a single character at the end of the
    // 10 places is reached.
    return SearchWithLeadingBlanks(vendors, field, text, 9);
}

void TVendorLookup::Closing(int result)
{
    // An empty vendor list leaves both globals as they were.
    if (result == Accepted && !Vendors.IsEmpty()) {
        LookupVendorCode = Vendors.FieldByName(QStringLiteral("VENDOR")).AsString();
        LookupVendorName = Vendors.FieldByName(QStringLiteral("VNAME")).AsString();
    }
}

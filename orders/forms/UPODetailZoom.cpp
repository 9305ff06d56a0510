/*
 * Shows the background of one order line in a tabbed dialog: job cost figures, item quantities,
 * alternates and supplier prices, stock by location, set components and equipment. The constructor
 * builds every page at once and then hides the tabs whose code is blank on the line. The pages
 * read through table objects separate from the shared ones, so positioning or ranging them does
 * not move the shared tables. The alternates page has to be built before the set page, because it
 * opens the item view that the lookup fields of both read. Two actions change data: replacing the
 * item edits the caller's line directly, and OK stores a changed bought-out mark.
 */
#include "orders/forms/UPODetailZoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/db/EditMask.h"
#include "platform/ui/GuardedStep.h"

namespace {

// A view of its own over a shared host or central table, on the record of
// key; false when there is none (missing records leave their fields empty).
bool findRecord(TtbTable& view, const TtbTable& shared, const QString& index, const QVariantList& key)
{
    view.SetDatabase(shared.Database());
    view.SetTableName(shared.TableName());
    view.SetReadOnly(true);
    // The index is chosen before opening because FindKey matches the key values against the index
    // fields in order. A caller's key list therefore has to follow the order of the fields named
    // here.
    view.SetIndexFieldNames(index);
    view.Open();
    return view.FindKey(key);
}

QString value(const TDataSet& dataSet, const char* field)
{
    return dataSet.FieldByName(QLatin1String(field)).AsString().trimmed();
}

// The rows of one item in a view of its own, in a read-only grid.
TDBGrid* itemRows(QWidget* parent, TtbTable& rows, const TtbTable& shared, TDataSource& source,
    const QString& item, const QStringList& columns)
{
    // The alternates and set pages pass one table as both rows and shared, since they have already
    // set its database and name. For them these two lines only assign the table its own values.
    rows.SetDatabase(shared.Database());
    rows.SetTableName(shared.TableName());
    rows.SetReadOnly(true);
    rows.SetIndexFieldNames(QStringLiteral("itemcode"));
    rows.Open();
    // Equal start and end values keep just the rows of this one item. The range works on the
    // current index, so the itemcode index has to be set first.
    rows.SetRange({ item }, { item });
    auto* grid = new TDBGrid(parent);
    grid->SetReadOnly(true);
    grid->SetRowSelect(true);
    grid->SetDataSource(&source);
    grid->SetSelected(columns);
    return grid;
}

// The stock grid's columns under titles (one per column, in order).
QStringList stockColumns(const QStringList& titles)
{
    const std::pair<const char*, int> fields[] = { { "location", 10 }, { "binlocation", 10 },
        { "qtyonhand", 10 }, { "valueonhand", 12 }, { "maxquantity", 10 }, { "minquantity", 10 },
        { "reorderquantity", 10 }, { "reservedqty", 10 } };
    QStringList columns;
    // Each entry has the form field, tab, width, tab, title. The loop stops at the shorter of the
    // two lists, so five titles give the columns location to maxquantity and leave out the last
    // three.
    for (int i = 0; i < int(std::size(fields)) && i < titles.size(); ++i)
        columns << QLatin1String(fields[i].first) + QLatin1Char('\t') + QString::number(fields[i].second)
                + QLatin1Char('\t') + titles.at(i);
    return columns;
}

}

TPODetailZoom::TPODetailZoom(TDataSet& line, QWidget* parent, const DetailZoomWording& wording)
    : QDialog(parent)
    , Pages(new QTabWidget(this))
    , BoughtOut(new QCheckBox(QStringLiteral("Bought Out"), this))
    , ReplaceBtn(new QPushButton(QStringLiteral("&Replace"), this))
    , CurrentBudget(new QLabel(this))
    , CurrentCommitment(new QLabel(this))
    , CurrentJTDCost(new QLabel(this))
    , line_(line)
    , wording_(wording)
{
    setWindowTitle(QStringLiteral("Additional Information"));
    pages_[JobInfo] = createJobPage();
    pages_[ItemInfo] = createItemPage();
    pages_[AlternInfo] = createAlternatesPage();
    pages_[LocInfo] = createLocationsPage();
    pages_[ItemSet] = createSetPage();
    pages_[EquipInfo] = createEquipmentPage();
    // Every page's caption whole: the dialog widens to its tabs rather than
    // cutting or scrolling them.
    Pages->setElideMode(Qt::ElideNone);
    Pages->setUsesScrollButtons(false);
    Pages->addTab(pages_[JobInfo], QStringLiteral("Job Info"));
    Pages->addTab(pages_[ItemInfo], QStringLiteral("Item Info"));
    Pages->addTab(pages_[AlternInfo], wording_.alternatesPage);
    Pages->addTab(pages_[LocInfo], QStringLiteral("Location Information"));
    Pages->addTab(pages_[ItemSet], QStringLiteral("Set Components"));
    Pages->addTab(pages_[EquipInfo], QStringLiteral("Equipment Detail"));
    const bool item = !IsBlank(lineText("itemcode"));
    // The Page value is used directly as the tab index here, so the addTab calls above must stay
    // in the order of the enum. PageShown looks the index up from the page widget instead.
    for (Page page : { ItemInfo, AlternInfo, LocInfo, ItemSet })
        Pages->setTabVisible(page, item);
    Pages->setTabVisible(EquipInfo, !IsBlank(lineText("equipment")));
    Pages->setTabVisible(JobInfo, !IsBlank(lineText("job")));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    // Replace starts disabled, and focusChanged enables it once the focus is in an alternates grid
    // that has rows.
    ReplaceBtn->setEnabled(false);
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] { guarded([this] { ReplaceClick(); }); });
    // The signal reports focus changes in the whole application, not just in this dialog. Passing
    // this as the context object ends the connection when the dialog is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    buttonRow_ = new QHBoxLayout;
    buttonRow_->addWidget(ReplaceBtn);
    buttonRow_->addStretch();
    buttonRow_->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttonRow_);
    resize(640, 420);
}

// Closes the dialog's own views while all members still exist. DescribedItems comes last because
// the lookup fields of AlternateItems and SetComponents read from it. ItemMaster may never have
// been opened, as happens when the line has no item code.
TPODetailZoom::~TPODetailZoom()
{
    for (TtbTable* table :
        { &StockRows, &VendorPrices, &AlternateItems, &SetComponents, &ItemMaster, &DescribedItems })
        table->Close();
}

// Returns the raw field text, untrimmed and unmasked, which is the form used for keys and ranges.
// lineCode gives the form for display.
QString TPODetailZoom::lineText(const char* field) const
{
    return line_.FieldByName(QLatin1String(field)).AsString();
}

// Formats a code for display through its field's mask. A blank code returns an empty string before
// the mask is applied.
QString TPODetailZoom::lineCode(const char* field) const
{
    const TField& code = line_.FieldByName(QLatin1String(field));
    return IsBlank(code.AsString()) ? QString() : MaskedText(code).trimmed();
}

bool TPODetailZoom::PageShown(Page page) const { return Pages->isTabVisible(Pages->indexOf(pages_[page])); }

QWidget* TPODetailZoom::PageWidget(Page page) const { return pages_[page]; }

// Compares with the state recorded when the job page was built, so ticking the box and clearing it
// again counts as no change and OK writes nothing.
bool TPODetailZoom::BoughtOutChanged() const { return BoughtOut->isChecked() != boughtOutAtOpening_; }

QWidget* TPODetailZoom::createJobPage()
{
    auto* page = new QWidget(Pages);
    jobForm_ = new QFormLayout(page);
    // Without the job cost module or a job there is nothing to read or to store the mark in, so
    // the page stays empty and the box is disabled.
    if (KQJCDM == nullptr || IsBlank(lineText("job"))) {
        BoughtOut->setEnabled(false);
        return page;
    }
    const QString job = lineText("job");
    const QString extra = lineText("extra");
    const QString costCode = lineText("costcode");
    const QString category = lineText("category");
    const auto row = [this](const QString& caption, const char* field, const QString& description) {
        jobForm_->addRow(caption, new QLabel(lineCode(field) + QStringLiteral("  ") + description, this));
    };
    // One call brings the descriptions, the three figures and the bought-out mark. figuresFound
    // then decides whether the figures are shown and whether the mark may be changed.
    const HostJobCostDetail detail = ReadHostJobCostDetail(job, extra, costCode, category);
    row(JobTerm, "job", detail.jobDescription);
    if (ExtrasInUse)
        row(ExtraTerm, "extra", detail.extraDescription);
    row(CostCodeTerm, "costcode", detail.costCodeDescription);
    if (StdCategoriesExist) {
        categoryFound_ = detail.figuresFound;
        row(CategoryTerm, "category", detail.categoryDescription);
    }
    BoughtOut->setChecked(detail.boughtOut);
    BoughtOut->setEnabled(detail.figuresFound);
    const double figures[3] = { detail.budget, detail.commitment, detail.jobToDateCost };
    QLabel* const labels[3] = { CurrentBudget, CurrentCommitment, CurrentJTDCost };
    // When no figures were found the labels stay empty, so a missing record cannot be mistaken for
    // amounts of zero.
    for (int i = 0; i < 3; ++i)
        labels[i]->setText(detail.figuresFound ? MoneyText(figures[i]) : QString());
    jobForm_->addRow(QStringLiteral("Current Budget"), CurrentBudget);
    jobForm_->addRow(QStringLiteral("Current Commitment"), CurrentCommitment);
    jobForm_->addRow(QStringLiteral("Current JTD Cost"), CurrentJTDCost);
    jobForm_->addRow(QString(), BoughtOut);
    // Recorded after the stored mark has been loaded into the box, otherwise loading a ticked mark
    // would itself look like a change by the user.
    boughtOutAtOpening_ = BoughtOut->isChecked();
    return page;
}

QWidget* TPODetailZoom::createItemPage()
{
    auto* page = new QWidget(Pages);
    itemForm_ = new QFormLayout(page);
    const QString item = lineText("itemcode");
    // A blank item code skips the search, which leaves ItemMaster unopened. The master helper
    // below checks found before it reads a field, so an unknown or blank item gives empty texts.
    const bool found
        = !IsBlank(item) && findRecord(ItemMaster, QZDM->Items, QStringLiteral("itemcode"), { item });
    const auto row = [this](const QString& caption, const QString& text) {
        itemForm_->addRow(caption, new QLabel(text, this));
    };
    const auto master
        = [this, found](const char* field) { return found ? value(ItemMaster, field) : QString(); };
    row(wording_.itemCode, item.trimmed() + QStringLiteral("  ") + master("itemdescription"));
    row(QStringLiteral("Stocking UOM"), master("stockinguom"));
    row(QStringLiteral("Purchase UOM"), master("defaultpouom"));
    // The unit, conversion and stocking quantity come from the order line, not the item record.
    // Their field names are used only when lineUnits is set, so otherwise the line needs no such
    // fields.
    if (wording_.lineUnits) {
        row(wording_.orderUnit, lineText(wording_.unitField));
        row(wording_.conversion, lineText(wording_.conversionField));
        row(QStringLiteral("Current order in Stocking Units"), lineText(wording_.stockUnitsField));
    }
    row(QStringLiteral("Qty on Hand"), master("quantityonhand"));
    row(QStringLiteral("Currently on Order"), master("quantityonorder"));
    row(QStringLiteral("Current Reserved"), master("reservedqty"));
    return page;
}

QWidget* TPODetailZoom::createAlternatesPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    const QString item = lineText("itemcode");
    // A second view of the item table, apart from ItemMaster, so that lookups for the grid rows
    // cannot move ItemMaster off the line's own item. It is opened even when the line has no item.
    DescribedItems.SetDatabase(QZDM->Items.Database());
    DescribedItems.SetTableName(QZDM->Items.TableName());
    DescribedItems.SetReadOnly(true);
    DescribedItems.Open();
    AlternateItems.SetDatabase(&QZDM->KQDATA);
    AlternateItems.SetTableName(QStringLiteral("icaltern"));
    // The lookup matches the row's alternate code with itemcode in DescribedItems. A row for item
    // A with alternate B thus shows the quantity on hand of B. Both lookup fields are added before
    // itemRows opens the table.
    AlternateItems.AddLookupField(QStringLiteral("altqtyonhand"), TFieldType::ftFloat, 0, &DescribedItems,
        QStringLiteral("alternate"), QStringLiteral("itemcode"), QStringLiteral("quantityonhand"));
    AlternateItems.AddLookupField(QStringLiteral("altqtyonorder"), TFieldType::ftFloat, 0, &DescribedItems,
        QStringLiteral("alternate"), QStringLiteral("itemcode"), QStringLiteral("quantityonorder"));
    Alternates = itemRows(page, AlternateItems, AlternateItems, dsAlternates_, item, wording_.alternateColumns);
    // A double click replaces the item at once, without depending on whether the button is
    // enabled.
    Alternates->OnDblClick = [this] { guarded([this] { ReplaceClick(); }); };
    TDBGrid* prices = itemRows(page, VendorPrices, QZDM->SupplierItems, dsVendorPrices_, item,
        { QStringLiteral("supplier\t10\tSupplier"), QStringLiteral("suppliersitemcode\t15\tSuppliers Code"),
            QStringLiteral("contractprice\t12\tContract Price"),
            QStringLiteral("mostrecentprice\t12\tMost Recent") });
    layout->addWidget(Alternates);
    layout->addWidget(prices);
    return page;
}

QWidget* TPODetailZoom::createLocationsPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(itemRows(page, StockRows, QZDM->ItemLocations, dsStockRows_, lineText("itemcode"),
        stockColumns(wording_.stockTitles)));
    return page;
}

QWidget* TPODetailZoom::createSetPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    SetComponents.SetDatabase(&QZDM->KQDATA);
    SetComponents.SetTableName(QStringLiteral("icitmset"));
    // Here setitem is the component's code, so the quantities are those of the component, while
    // the range in itemRows selects the rows by the code of the set.
    SetComponents.AddLookupField(QStringLiteral("setqtyonhand"), TFieldType::ftFloat, 0, &DescribedItems,
        QStringLiteral("setitem"), QStringLiteral("itemcode"), QStringLiteral("quantityonhand"));
    SetComponents.AddLookupField(QStringLiteral("setqtyonorder"), TFieldType::ftFloat, 0, &DescribedItems,
        QStringLiteral("setitem"), QStringLiteral("itemcode"), QStringLiteral("quantityonorder"));
    layout->addWidget(itemRows(
        page, SetComponents, SetComponents, dsSetComponents_, lineText("itemcode"), wording_.setColumns));
    return page;
}

QWidget* TPODetailZoom::createEquipmentPage()
{
    auto* page = new QWidget(Pages);
    equipmentForm_ = new QFormLayout(page);
    const QString equipment = lineText("equipment");
    if (KQEQDM == nullptr || IsBlank(equipment))
        return page;
    // Both tables are local to this method. The labels receive finished text, so nothing on the
    // page needs the tables after it returns.
    TtbTable units;
    TtbTable codes;
    const QString costCode = lineText("equipcostcode");
    const bool unitFound = findRecord(units, KQEQDM->EQUIPMENT, QStringLiteral("EQUIP"), { equipment });
    // The cost code is optional: when it is blank, codes is never opened, and codeFound keeps the
    // label from reading it.
    const bool codeFound = !IsBlank(costCode)
        && findRecord(codes, KQEQDM->EQSTDCOSTCODES, QStringLiteral("SCCODE"), { costCode });
    equipmentForm_->addRow(EquipmentTerm,
        new QLabel(
            lineCode("equipment") + QStringLiteral("  ") + (unitFound ? value(units, "EDESC") : QString()),
            this));
    equipmentForm_->addRow(EqCostCodeTerm,
        new QLabel(
            lineCode("equipcostcode") + QStringLiteral("  ") + (codeFound ? value(codes, "SCDESC") : QString()),
            this));
    return page;
}

void TPODetailZoom::focusChanged(QWidget* now)
{
    // The button keeps its state while it is being clicked.
    if (now == ReplaceBtn)
        return;
    // The focus may sit on a child widget inside the grid, so descendants count as well as the
    // grid itself. A null widget means the application has lost the focus, which disables the
    // button.
    const bool inAlternates
        = now != nullptr && Alternates != nullptr && (now == Alternates || Alternates->isAncestorOf(now));
    ReplaceBtn->setEnabled(inAlternates && AlternateItems.Active() && !AlternateItems.IsEmpty());
}

void TPODetailZoom::ReplaceClick()
{
    // Checked again here because the double click arrives without going through the button's
    // enabled state.
    if (!AlternateItems.Active() || AlternateItems.IsEmpty())
        return;
    // The line is put into edit mode and given the new code, but this dialog neither posts nor
    // cancels the edit, so that is left to the owner of the dataset. The pages are not rebuilt and
    // go on showing the item they were opened with.
    line_.Edit();
    line_.FieldByName(QStringLiteral("itemcode"))
        .SetAsString(AlternateItems.FieldByName(QStringLiteral("alternate")).AsString());
}

// Stores the mark only if it changed, under the line's job, extra, cost code and category. The
// write comes before accept, so an exception from it leaves the dialog open. Closing the dialog in
// another way does not store the mark.
void TPODetailZoom::OKClick()
{
    if (BoughtOutChanged() && KQJCDM != nullptr)
        KQJCDM->SetBoughtOut(lineText("job"), lineText("extra"), lineText("costcode"), lineText("category"),
            BoughtOut->isChecked());
    accept();
}

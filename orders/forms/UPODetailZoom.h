#pragma once
// TPODetailZoom ("Additional Information"): what the system and the host know
// about the current order line: the job-cost figures of its job, cost code
// and category, its item with alternates, vendor prices, stock by location and
// set components, and its equipment. Pages without a subject (no job, no
// item, no equipment) are hidden. "&Replace" puts the chosen alternate into
// the line's item; "Bought Out" switches the host's bought-out status of the
// line's category (or cost code, when the host keeps no categories).

#include <QDialog>
#include <QStringList>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TDBGrid;

// The words of the zoom that differ between the documents it shows lines of.
struct DetailZoomWording {
    QString itemCode = QStringLiteral("Item");
    QString orderUnit = QStringLiteral("Unit of Measure");
    QString conversion = QStringLiteral("Conversion");
    QString alternatesPage = QStringLiteral("Alternative Items/Suppliers");
    // The line's fields of its unit, conversion factor and stocking units.
    const char* unitField = "unitofmeasure";
    const char* conversionField = "conversionfactor";
    const char* stockUnitsField = "unitsinsum";
    // Whether the item page shows the line's unit, conversion and quantity in
    // stocking units (a line kept in stocking units has none of them).
    bool lineUnits = true;
    // Columns ("field\twidth\ttitle") of the alternates grid, over the
    // alternate's altqtyonhand and altqtyonorder besides its own fields, and of
    // the set grid, over the component's setqtyonhand and setqtyonorder.
    QStringList alternateColumns = { QStringLiteral("alternate\t20\tAlternate Item"),
        QStringLiteral("description\t30\tDescription"), QStringLiteral("altqtyonhand\t10\tQty on Hand"),
        QStringLiteral("altqtyonorder\t10\tQty on Order") };
    QStringList setColumns = { QStringLiteral("setitem\t20\tSet item"),
        QStringLiteral("setqty\t10\tSet Qty per UOM"), QStringLiteral("description\t30\tDescription"),
        QStringLiteral("setqtyonhand\t10\tQty on Hand"), QStringLiteral("setqtyonorder\t10\tQty on Order") };
    // Titles of the stock grid: location, bin, on hand, value, maximum,
    // minimum, reorder, reserved.
    QStringList stockTitles = { QStringLiteral("Location"), QStringLiteral("Bin"),
        QStringLiteral("Qty on Hand"), QStringLiteral("Value on Hand"), QStringLiteral("Maximum"),
        QStringLiteral("Minimum"), QStringLiteral("Reorder Qty"), QStringLiteral("Reserved") };
};

class TPODetailZoom : public QDialog {
    Q_OBJECT
public:
    enum Page { JobInfo, ItemInfo, AlternInfo, LocInfo, ItemSet, EquipInfo };

    // line: the order entry's lines, on the line zoomed. Assumes the central
    // data module; the host modules are used when present.
    explicit TPODetailZoom(TDataSet& line, QWidget* parent = nullptr, const DetailZoomWording& wording = {});
    ~TPODetailZoom() override;

    // By page, wherever a derived zoom has put its own pages among them.
    bool PageShown(Page page) const;
    QWidget* PageWidget(Page page) const;
    // Whether the user changed the box since the dialog opened (an odd number
    // of clicks).
    bool BoughtOutChanged() const;
    // OK: when the box was changed, writes the state it shows into the host
    // job cost (one host transaction); closes with OK in every case. A
    // document's own zoom that edits its line has an OK of its own.
    virtual void OKClick();
    // The alternate chosen in the grid becomes the line's item.
    void ReplaceClick();

    QTabWidget* Pages = nullptr;
    QCheckBox* BoughtOut = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    TDBGrid* Alternates = nullptr;
    // The three job-cost figures, as shown ("" when the host has none).
    QLabel* CurrentBudget = nullptr;
    QLabel* CurrentCommitment = nullptr;
    QLabel* CurrentJTDCost = nullptr;

    TtbTable ItemMaster, AlternateItems, VendorPrices, StockRows, SetComponents, DescribedItems;

protected:
    // The row of the dialog's buttons (Replace, then OK at the right).
    class QHBoxLayout* buttonRow_ = nullptr;

private:
    QWidget* createJobPage();
    QWidget* createItemPage();
    QWidget* createAlternatesPage();
    QWidget* createLocationsPage();
    QWidget* createSetPage();
    QWidget* createEquipmentPage();
    void showJobCost();
    void focusChanged(QWidget* now);
    QString lineText(const char* field) const;
    // A code of the line as the entry grid shows it (with its host mask).
    QString lineCode(const char* field) const;

    TDataSet& line_;
    DetailZoomWording wording_;
    QWidget* pages_[EquipInfo + 1] = {};
    bool boughtOutAtOpening_ = false;
    bool categoryFound_ = false;
    TDataSource dsAlternates_ { &AlternateItems };
    TDataSource dsVendorPrices_ { &VendorPrices };
    TDataSource dsStockRows_ { &StockRows };
    TDataSource dsSetComponents_ { &SetComponents };
    class QFormLayout* jobForm_ = nullptr;
    class QFormLayout* itemForm_ = nullptr;
    class QFormLayout* equipmentForm_ = nullptr;
};

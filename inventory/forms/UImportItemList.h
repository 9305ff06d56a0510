#pragma once
// TImportItemList ("Import/Export Item List"): writes every item to a new
// .xls file and creates or updates items from one (inventory/ItemListSheet)
// with the defaults and the location chosen here.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class TtbDatabase;

class TImportItemList final : public QDialog {
    Q_OBJECT
public:
    explicit TImportItemList(TtbDatabase& database, QWidget* parent = nullptr);

    void Button1Click(); // "&Export"
    void Button2Click(); // "&Import"
    void locationClick();
    void RGClassClick();

    QComboBox *ImportMode = nullptr, *RGmethod = nullptr, *cbmethod = nullptr, *RGClass = nullptr, *luclass = nullptr,
              *UOM = nullptr, *dbluUOMstocking = nullptr, *UOMPURCHASING = nullptr, *dbluUOMpurchasing = nullptr,
              *location = nullptr, *luloc = nullptr;
    QCheckBox* CbBin = nullptr;
    QProgressBar* G1 = nullptr;
    QPushButton *FinishButton = nullptr, *ExportButton = nullptr, *ImportButton = nullptr;

private:
    TtbDatabase& database_;
};

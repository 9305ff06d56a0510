#pragma once
// TImportPriceList ("Import/Export Price List"): writes the current price
// list to a new .xls file and reads price rows of any list back from one
// (inventory/PriceListSheet), in the mode chosen, with the counts it found.

#include <QDialog>

class QComboBox;
class QProgressBar;
class QPushButton;
class TtbDatabase;

class TImportPriceList final : public QDialog {
    Q_OBJECT
public:
    TImportPriceList(TtbDatabase& database, const QString& currentList, QWidget* parent = nullptr);

    void Button1Click(); // "&Export"
    void Button2Click(); // "&Import"

    QComboBox* ImportMode = nullptr;
    QProgressBar* G1 = nullptr;
    QPushButton* FinishButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* ImportButton = nullptr;

private:
    TtbDatabase& database_;
    QString currentList_;
};

#pragma once
// "Requisition Import Options": whether the import starts a new requisition,
// its description, where rates come from and the defaults for cells the
// take-off leaves blank. The choices come back as ReqImportOptions.

#include <functional>

#include <QDialog>

#include "requisitions/ReqImport.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

class TReqImportOptions final : public QDialog {
    Q_OBJECT
public:
    // Starts from the remembered choices, the location preset to the
    // company's default location; fills the location and price-list lists.
    explicit TReqImportOptions(QWidget* parent = nullptr);

    // The choices as the dialog shows them (the delivery date only when one
    // is shown).
    ReqImportOptions Options() const;

    void NewRequisitionClick();
    // Leaving "Job No.": the job in key form, and the job's price list when
    // "Pricelist" is empty.
    void JobExit();
    // The job lookup (button, F4 on the job box).
    void JobListDropDown();
    // OK: remembers the choices and closes.
    void BitBtn1Click();
    // Shows the job picker; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    QCheckBox* NewRequisition = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QLineEdit* Description = nullptr;
    QRadioButton* UseEstimate = nullptr;
    QRadioButton* UseItemPricing = nullptr;
    QComboBox* Location = nullptr;
    QComboBox* Pricelist = nullptr;
    QDateEdit* DeliveryDate = nullptr;
    QLineEdit* Job = nullptr;

private:
    void BuildControls();
    void FillLists();
};

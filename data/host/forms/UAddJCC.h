#pragma once
// "Add New Cost Code": what a new host job cost code that is not a standard
// one needs (description, production unit, cost type, cost account), and
// CreateCostCode, which adds a cost code to a host job through the job-cost
// module and asks this dialog for a code that has no standard record.

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class TKQJCDM;
struct NewCostCodeDetails;

class TAddJCC final : public QDialog {
    Q_OBJECT
public:
    // costCode: the new code, shown and not editable.
    explicit TAddJCC(const QString& costCode, QWidget* parent = nullptr);

    // Leaving the cost account: a non-blank account that the general ledger
    // does not hold shows "Base Account not found." (base accounts, with GL
    // prefixes in front of job-cost accounts) or "Account not found." and
    // returns false (the focus goes back to the account).
    bool CostAccountExit();
    // The OK button: "Description cannot be blank." keeps the dialog open.
    void OKClick();
    // What was entered.
    NewCostCodeDetails Details() const;

    QLineEdit* costCode = nullptr;
    QLineEdit* description = nullptr;
    QLineEdit* productionUnit = nullptr;
    QGroupBox* costTypeBox = nullptr;
    QButtonGroup* costType = nullptr;
    QLabel* costAccountLabel = nullptr;
    QLineEdit* costAccount = nullptr;
};

// From now on the module asks "Add New Cost Code" for a code without standard
// record (the display-free rules that add cost codes rely on it).
void AskNewCostCodesWithDialog(TKQJCDM& jobCost);

// Adds the cost code (and its missing group codes) to the host job; a code
// without standard record is described in "Add New Cost Code", whose Cancel
// fails the operation and rolls back (the module asks this dialog from then
// on). True when the code was added; the
// module has shown "Could not add Cost Code." otherwise. Throws the module's
// validation errors (blank job, too many digits).
bool CreateCostCode(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode);

// The dialog CreateCostCode shows; tests replace it to fill and close the dialog.
extern std::function<int(TAddJCC&)> ShowAddJCC;

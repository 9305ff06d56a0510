#pragma once
// "Order Type Selection": the dialog order entry opens for a new order. It
// lists the order types the user may create, asks for a job or a stock
// location when the chosen type's numbering needs one, and draws the new
// order number (rules: orders/OrderTypeSelection.h). When only one type is
// allowed and nothing needs asking, it draws the number without showing.

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

#include "orders/OrderTypeSelection.h"
#include "platform/db/DataSource.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBLookupCombo;

class TPOEntryPONoAssign final : public QDialog {
    Q_OBJECT
public:
    // Prepares the dialog for a new order (typedOrderNumber: the number the
    // user typed into order entry, else empty). Opens or refreshes the stock
    // locations of QZDM. Throws EDatabaseError when the settings cannot be read.
    TPOEntryPONoAssign(QWidget* owner, const QString& typedOrderNumber);
    ~TPOEntryPONoAssign() override;

    // Runs the selection: with no type allowed shows the refusal and returns
    // Rejected; on the path without showing draws the number and returns
    // Accepted (a generator's failure passes out); otherwise shows the dialog
    // modally and returns its result.
    int Execute();

    // The results for order entry (valid after Accepted).
    const orders::OrderTypeResult& Result() const { return selection_.Result(); }

    // The OK button's work: checks, number, close. On a refused entry focuses
    // the field and throws EOrderTypeEntry; a generator's failure passes out
    // and the dialog stays open.
    void AcceptSelection();
    // The "Save Default" menu item.
    void SaveDefaultLocation();

    // Shows the job picker of "..." and F4 (the host's job list; without
    // the host's job cost the button is disabled); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The controls, for the window's own tests.
    QButtonGroup& TypeButtons() { return *typeButtons_; }
    QWidget& JobPanel() { return *jobPanel_; }
    QWidget& LocationPanel() { return *locationPanel_; }
    QLineEdit& JobEdit() { return *jobEdit_; }
    TDBLookupCombo& LocationCombo() { return *locationCombo_; }
    QPushButton& JobLookupButton() { return *jobLookupButton_; }

private:
    void buildControls();
    void showPanels();
    void pickJob();

    orders::OrderTypeSelection selection_;
    TDataSource locations_;
    QButtonGroup* typeButtons_ = nullptr;
    QWidget* jobPanel_ = nullptr;
    QWidget* locationPanel_ = nullptr;
    QLineEdit* jobEdit_ = nullptr;
    QPushButton* jobLookupButton_ = nullptr;
    TDBLookupCombo* locationCombo_ = nullptr;
};

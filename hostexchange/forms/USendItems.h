#pragma once
// Tsenditems ("Send Items to Billing"): gives items without a billing
// interface code one when it first shows, then sends every item to the
// host's standard billing items (hostexchange/BillingItems).

#include <QDialog>

class QButtonGroup;
class QProgressBar;
class QPushButton;
class TKQBLDM;
class TtbDatabase;
class VendorSession;

class Tsenditems final : public QDialog {
    Q_OBJECT
public:
    Tsenditems(TtbDatabase& database, TKQBLDM& billing, VendorSession& session, QWidget* parent = nullptr);

    QButtonGroup* POptionsLst = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* CancelBtn = nullptr;

    void FormActivate();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TtbDatabase& database_;
    TKQBLDM& billing_;
    VendorSession& session_;
    bool missingCodes_ = false;
};

#pragma once
// The receipt posting's hand-over to the automatic change orders: one
// "Autogenerate Change Orders" form (TPOVarAuto) for the whole posting,
// created on the first hand-over and freed with this object. The list is
// generated at once, or the form is shown when the company asks for it;
// unit-rate orders are marked complete and closed out through the same form.

#include <functional>
#include <memory>

#include "receiving/ReceiptPosting.h"

class QDialog;
class QWidget;
class TPOVarAuto;

class AutoChangeOrderHandOver final : public ChangeOrderHandOver {
public:
    // autoCommit, maxValue: POCTRL autocommit and maxcovalue as the receipt
    // window loaded them.
    AutoChangeOrderHandOver(QWidget* owner, bool autoCommit, double maxValue);
    ~AutoChangeOrderHandOver() override;

    void GenerateChangeOrders(
        const std::vector<ChangeOrderCandidate>& orders, const QDate& coDate, bool showForm) override;
    void CompleteUnitRateOrder(const QString& order) override;
    void UnitRateChangeOrders(const QStringList& orders) override;

    // Shows the form modally; tests replace it.
    std::function<int(QDialog&)> RunDialog;

private:
    TPOVarAuto& Form();

    QWidget* owner_;
    bool autoCommit_;
    double maxValue_;
    std::unique_ptr<TPOVarAuto> form_;
};

/*
 * Passes change order work from receipt posting to a single TPOVarAuto form, which Form() creates
 * on first use and later calls share.
 */
#include "receiving/forms/AutoChangeOrderHandOver.h"

#include "orders/forms/UPOVarAuto.h"

AutoChangeOrderHandOver::AutoChangeOrderHandOver(QWidget* owner, bool autoCommit, double maxValue)
    : RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , owner_(owner)
    , autoCommit_(autoCommit)
    , maxValue_(maxValue)
{
}

// Defined here, where TPOVarAuto is a complete type, because the unique_ptr member needs that to
// delete the form.
AutoChangeOrderHandOver::~AutoChangeOrderHandOver() = default;

TPOVarAuto& AutoChangeOrderHandOver::Form()
{
    if (!form_) {
        form_ = std::make_unique<TPOVarAuto>(owner_);
        // The commit setting and value limit are copied once, at creation, so they are in place
        // before a caller can add an order.
        form_->Data().COAutoCommit = autoCommit_;
        form_->Data().MaxAutoCOValue = maxValue_;
    }
    return *form_;
}

void AutoChangeOrderHandOver::GenerateChangeOrders(
    const std::vector<ChangeOrderCandidate>& orders, const QDate& coDate, bool showForm)
{
    TPOVarAuto& form = Form();
    for (const ChangeOrderCandidate& candidate : orders)
        form.AddOrder(candidate.order, candidate.changeValue);
    // The date is set after the orders are added and before the form is shown or run, so both
    // routes start with the same data.
    form.Data().ChangeOrderDate = coDate;
    if (showForm)
        RunDialog(form);
    else
        form.GenerateChangeOrders();
}

void AutoChangeOrderHandOver::CompleteUnitRateOrder(const QString& order) { Form().MarkOrderComplete(order); }

void AutoChangeOrderHandOver::UnitRateChangeOrders(const QStringList& orders)
{
    TPOVarAuto& form = Form();
    form.Data().UnitRateCloseOutList = orders;
    form.CloseOutUnitRateOrders();
}

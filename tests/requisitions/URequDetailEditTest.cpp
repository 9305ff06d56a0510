// "Requisition MultiSelect Edit": its flags, exit checks, OK check and panels.

#include "tests/requisitions/RequisitionWindowFixture.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>

#include "data/host/KQGlobals.h"
#include "platform/ui/GridDelegate.h"
#include "data/UQZDM.h"
#include "requisitions/URequDM.h"
#include "requisitions/forms/URequDetailEdit.h"
#include "requisitions/forms/URequPickers.h"

namespace {

class RequisitionDetailEditTest : public RequisitionWindowFixture { };

}

namespace {

TEST_F(RequisitionDetailEditTest, ChecksItsBoxesAndShowsTheHostsPanels)
{
    TRequDetailEdit dialog;
    dialog.CreateOrderCB->setChecked(true);
    dialog.CreateIssueCB->setChecked(true);
    EXPECT_FALSE(dialog.CreateOrderCB->isChecked());

    QLineEdit* vendor = dialog.Box(RequDetailEditBox::Vendor);
    const struct {
        const char* typed;
        const char* refusal;
    } vendors[] = { { "acme", "Invalid Vendor Code" }, { "ACME", "" } };
    for (const auto& v : vendors) {
        vendor->setText(QLatin1String(v.typed));
        dialog.Description(RequDetailEditBox::Vendor)->clear();
        QString refusal;
        try {
            dialog.CodeExit(RequDetailEditBox::Vendor);
        } catch (const Exception& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, QLatin1String(v.refusal)) << v.typed;
    }
    EXPECT_EQ(dialog.Description(RequDetailEditBox::Vendor)->text(), QStringLiteral("Acme Lumber & Supply"));

    dialog.Box(RequDetailEditBox::Job)->setText(QStringLiteral("X"));
    dialog.Box(RequDetailEditBox::Equipment)->setText(QStringLiteral("Y"));
    EXPECT_THROW(dialog.BitBtn1Click(), Exception);
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    dialog.Box(RequDetailEditBox::Equipment)->clear();
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.Values().createIssue);
    EXPECT_EQ(dialog.Values().vendor, QStringLiteral("ACME"));

    // Without the host's equipment module there are no equipment boxes.
    const bool equipment = EQPresent;
    EQPresent = false;
    TRequDetailEdit withoutEquipment;
    EXPECT_TRUE(withoutEquipment.EquipmentPanel->isHidden());
    EXPECT_FALSE(withoutEquipment.JobPanel->isHidden());
    EQPresent = equipment;
}

TEST_F(RequisitionDetailEditTest, ExtraAndEquipmentListsFillTheirBoxesAndDescriptions)
{
    RequisitionView view;
    TRequDM dm(QZDM->KQDATA, view);
    ReqLinePickers pickers(dm, nullptr);
    // The equipment picker opens at the box's code; OK takes it (in the
    // host's stored form).
    pickers.RunDialog = [](QDialog&) { return int(QDialog::Accepted); };
    TRequDetailEdit dialog(nullptr, &pickers);
    const auto text = [&dialog](RequDetailEditBox box) {
        return std::pair { dialog.Box(box)->text().trimmed(), dialog.Description(box)->text() };
    };

    // The extras of the job in the job box only; a description holding " - "
    // comes over whole.
    dialog.Box(RequDetailEditBox::Job)->setText(QStringLiteral("24-1001"));
    ASSERT_EQ(dialog.DropDownList(RequDetailEditBox::Extra).values.size(), 2);
    // F4 drops the list down; choosing its first entry closes it up.
    dialog.DropDown(RequDetailEditBox::Extra);
    auto* list = dialog.Box(RequDetailEditBox::Extra)->findChild<QCompleter*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    Q_EMIT list->activated(list->model()->index(0, 0));
    EXPECT_EQ(text(RequDetailEditBox::Extra),
        std::pair(QStringLiteral("1"), QStringLiteral("Phase 1 - Foundations")));
    dialog.CloseUp(RequDetailEditBox::Extra, 1);
    EXPECT_EQ(text(RequDetailEditBox::Extra),
        std::pair(QStringLiteral("2"), QStringLiteral("Phase 2 - Structure")));
    dialog.Box(RequDetailEditBox::Job)->setText(QStringLiteral("24-1002"));
    EXPECT_TRUE(dialog.DropDownList(RequDetailEditBox::Extra).values.isEmpty());

    const ListChoices codes = dialog.DropDownList(RequDetailEditBox::EquipCostCode);
    ASSERT_EQ(codes.values.size(), 4);
    dialog.CloseUp(RequDetailEditBox::EquipCostCode, 2);
    EXPECT_EQ(text(RequDetailEditBox::EquipCostCode),
        std::pair(codes.values.at(2).trimmed(), QStringLiteral("Repairs - Parts")));
    // A box filled from its list counts as checked when it is left.
    dialog.CodeExit(RequDetailEditBox::EquipCostCode);
    EXPECT_EQ(dialog.Box(RequDetailEditBox::EquipCostCode)->text(), codes.values.at(2));

    dialog.Box(RequDetailEditBox::Equipment)->setText(QStringLiteral("EXC-002"));
    dialog.DropDown(RequDetailEditBox::Equipment);
    EXPECT_EQ(text(RequDetailEditBox::Equipment),
        std::pair(QStringLiteral("EXC002"), QStringLiteral("CAT 320 Excavator")));
    // No row, no change; the list of another box is empty.
    dialog.CloseUp(RequDetailEditBox::Extra, 5);
    EXPECT_EQ(text(RequDetailEditBox::Extra).second, QStringLiteral("Phase 2 - Structure"));
    EXPECT_TRUE(dialog.DropDownList(RequDetailEditBox::Vendor).values.isEmpty());
}

}

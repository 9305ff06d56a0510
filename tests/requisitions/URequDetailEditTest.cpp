// "Requisition MultiSelect Edit": its flags, exit checks, OK check and panels.

#include "tests/requisitions/RequisitionWindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "data/host/KQGlobals.h"
#include "requisitions/URequDetailEdit.h"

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

}

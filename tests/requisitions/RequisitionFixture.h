#pragma once
// The requisition data module on the sample company (host stand-in with every
// ledger, purchasing data folder, session DEMO), with requisition "R1" stored
// and current. Every dialog goes to a scripted service that fails on any
// question it was not told about.

#include <memory>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "requisitions/URequDM.h"
#include "tests/orders/OrderEntryCompany.h"

class RecordingRequisitionView final : public RequisitionView {
public:
    void ShowFooters(double v, double e, double var) override
    {
        value = v;
        estimate = e;
        variance = var;
    }
    QString RequisitionNumberText() const override { return typedNumber; }
    double value = 0, estimate = 0, variance = 0;
    QString typedNumber;
};

class RequisitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm = std::make_unique<TRequDM>(QZDM->KQDATA, view, hooks);
        dm->Open();
        dm->ReqHeader.Insert();
        header("requisitionno").SetAsString(QStringLiteral("R1"));
        dm->ReqHeader.Post();
    }
    void TearDown() override
    {
        if (dm->ReqDetail.State() != TDataSetState::dsBrowse)
            dm->ReqDetail.Cancel();
        dm.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    TField& header(const char* name) { return dm->ReqHeader.FieldByName(QLatin1String(name)); }
    TField& line(const char* name) { return dm->ReqDetail.FieldByName(QLatin1String(name)); }
    // Appends a row straight to a file of the purchasing data.
    static void addRow(TtbTable& table, const QVariantMap& values)
    {
        const TableScope scope(table);
        table.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            table.FieldByName(it.key()).SetValue(it.value());
        table.Post();
    }
    // The message a refused entry gives; "(abandoned)" for a silent abort,
    // empty when the value was taken.
    QString refusal(const char* field, const QVariant& value)
    {
        try {
            line(field).SetValue(value);
        } catch (const EAbort&) {
            return QStringLiteral("(abandoned)");
        } catch (const Exception& error) {
            return error.message();
        }
        return {};
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RecordingRequisitionView view;
    RequisitionHooks hooks;
    std::unique_ptr<TRequDM> dm;
};

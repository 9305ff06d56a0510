#pragma once
// The requisition window on the sample company, with helpers that write
// requisition records straight into the files (no rules run) and read them
// back. Every dialog goes to a scripted service that fails on any question
// it was not told about; modal windows go to RunDialog, rejected unless a
// test says otherwise.

#include <utility>
#include <vector>

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "requisitions/forms/URequ.h"
#include "tests/orders/OrderEntryCompany.h"

class RequisitionWindowFixture : public ::testing::Test {
protected:
    using Values = std::vector<std::pair<const char*, QVariant>>;

    void TearDown() override
    {
        if (window_ != nullptr)
            close(*window_);
        EXPECT_EQ(script.failures(), QStringList());
    }

    TRequisition& open()
    {
        window_ = qobject_cast<TRequisition*>(OpenRequisition(area));
        window_->RunDialog = [](QDialog&) { return int(QDialog::Rejected); };
        return *window_;
    }

    void close(TRequisition& window)
    {
        CloseMdiChild(window);
        window_ = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TField& header(const char* name) { return window_->DM().ReqHeader.FieldByName(QLatin1String(name)); }

    // A requisition typed into the number box and added.
    void startRequisition(TRequisition& window, const QString& number)
    {
        script.answer(DialogButton::Yes, QStringLiteral("This requsition does not exist."));
        window.ReqLst->setText(number);
        window.ReqLstExit();
        messagesBefore_ = int(script.messages().size());
    }

    // The messages since the requisition was started.
    QStringList laterMessages() const { return script.messages().mid(messagesBefore_); }

    static void append(const char* file, const Values& values)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.Open();
        table.Append();
        for (const auto& [field, value] : values)
            table.FieldByName(QLatin1String(field)).SetValue(value);
        table.Post();
    }

    static int rowCount(const char* file)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.Open();
        return table.RecordCount();
    }

    static int headerCount() { return rowCount("reqheader"); }

    static void addHeader(const QString& number)
    {
        append("reqheader", { { "requisitionno", number }, { "postatus", 1 } });
    }

    // The line number of the line at row rowNo.
    static int line(int rowNo) { return 100 + rowNo; }

    // An open line of requisition at row rowNo with values.
    static void addLine(const QString& requisition, int rowNo, Values values)
    {
        values.insert(values.begin(),
            { { "requisitionno", requisition }, { "ReqRowNo", rowNo }, { "Reqlineno", line(rowNo) },
                { "linestatus", 1 }, { "Source", 3 }, { "LineError", 1 } });
        append("reqdetail", values);
    }

    static void addNote(int rowNo)
    {
        append("reqdetnote",
            { { "polineno", line(rowNo) }, { "polinenote", QStringLiteral("Deliver to gate 2") } });
        append("reqdetattach",
            { { "polineno", line(rowNo) }, { "attachment", QStringLiteral("/tmp/drawing.pdf") } });
    }

    static void clearRequisitions()
    {
        for (const char* file : { "reqheader", "reqdetail", "reqdetnote", "reqdetattach" }) {
            TtbTable table(&QZDM->KQDATA);
            table.SetTableName(QLatin1String(file));
            table.Open();
            while (!table.IsEmpty())
                table.Delete();
        }
    }

    static void setCounter(int next)
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("reqctrl"));
        control.Open();
        control.Edit();
        control.FieldByName(QStringLiteral("NextReqNumber")).SetAsInteger(next);
        control.Post();
    }

    static int counter()
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("reqctrl"));
        control.Open();
        return control.FieldByName(QStringLiteral("NextReqNumber")).AsInteger();
    }

    // The vendors of the window's lines in the order shown.
    static QStringList shownVendors(TRequisition& window)
    {
        QStringList vendors;
        TDataSet& lines = window.DM().ReqDetail;
        for (lines.First(); !lines.Eof(); lines.Next())
            vendors << lines.FieldByName(QStringLiteral("vendor")).AsString().trimmed();
        return vendors;
    }

    static QStringList columnFields(TRequisition& window)
    {
        QStringList fields;
        for (const GridColumn& column : window.ReqGrid->Columns())
            fields << column.fieldName;
        return fields;
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;

private:
    TRequisition* window_ = nullptr;
    int messagesBefore_ = 0;
};

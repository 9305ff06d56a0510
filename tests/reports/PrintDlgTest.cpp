// The report dialog: parameters to range panels and typed rows, the values
// handed over as parameter values, and Preview against Start.

#include "reports/UPrintDlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "tests/support/TestSupport.h"

using namespace printdlg;

namespace {

// An entry is "name" or "name:type", and a missing type becomes string: "StartDate:date" is
// declared as a date, "FirstJob" as a string. The design goes through parseDesign as JSON text.
// Entries are inserted without escaping, so a name must not contain a quote or backslash.
report::Design designWith(const QStringList& parameters, const QString& table = QStringLiteral("POHEADER"))
{
    QStringList declared;
    for (const QString& parameter : parameters) {
        const QStringList parts = parameter.split(QLatin1Char(':'));
        declared << QStringLiteral(R"({ "name": "%1", "type": "%2" })")
                        .arg(parts[0], parts.size() > 1 ? parts[1] : QStringLiteral("string"));
    }
    // Both values are given to one arg call, which replaces %1 and %2 in a single pass, so a
    // percent sign inside a parameter name is not taken for a placeholder.
    return report::parseDesign(QStringLiteral(R"({ "format": "quorvel-report-design", "version": 1,
        "parameters": [ %1 ], "tables": [ { "alias": "t", "name": "%2" } ] })")
                                   .arg(declared.join(QLatin1Char(',')), table)
                                   .toUtf8(),
        QStringLiteral("test"));
}

QStringList panelNames(const ParameterPlan& plan)
{
    QStringList names;
    for (const RangePanelSpec& panel : plan.panels)
        names << panel.name;
    return names;
}

QStringList rowNames(const ParameterPlan& plan)
{
    QStringList names;
    for (const report::DesignParameter& row : plan.rows)
        names << row.name;
    return names;
}

TEST(PrintDlgParameters, ParametersBecomePanelsAndRows)
{
    // Both expected lists are compared in order, so a case checks the sequence of panels and rows
    // as well as their names.
    struct Case {
        QStringList parameters;
        QStringList panels;
        QStringList rows;
    };
    // The second case declares jobs first and EndDate before StartDate, yet Dates comes first, so
    // panel order does not follow the design. In the third, the "Pm-" parameter and usertf1 get
    // neither panel nor row. The fourth has more parameters than the nine rows a plan holds.
    const Case cases[] = {
        { { "StartDate:date", "EndDate:date", "FirstJob" }, { "Dates" }, { "FirstJob" } },
        { { "FirstJob", "LastJob", "FirstVendor", "LastVendor", "EndDate:date", "StartDate:date" },
            { "Dates", "Jobs", "Suppliers" }, {} },
        { { "Pm-poheader.ponumber", "usertf1", "Batch:integer", "Closed:boolean" }, {},
            { "Batch", "Closed" } },
        { { "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11" }, {},
            { "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9" } },
    };
    for (const Case& c : cases) {
        const ParameterPlan plan = PlanParameters(designWith(c.parameters));
        EXPECT_EQ(panelNames(plan), c.panels) << c.parameters.join(',').toStdString();
        EXPECT_EQ(rowNames(plan), c.rows) << c.parameters.join(',').toStdString();
    }
    // Eleven parameters minus nine rows leaves P10 and P11, which the plan counts as unasked
    // instead of dropping them silently.
    EXPECT_EQ(
        PlanParameters(designWith({ "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11" }))
            .unasked.size(),
        2u);
    // The table name alone marks this design as an estimate. It declares one parameter but shows
    // two rows, so ShownRowCount can be larger than the number of planned rows.
    const ParameterPlan estimate
        = PlanParameters(designWith({ "Batch" }, QStringLiteral("RX_ESTIMATE_ITEMS")));
    EXPECT_TRUE(estimate.estimate);
    EXPECT_EQ(ShownRowCount(estimate), 2);
}

// The parameter name decides the formatting: PONumber pads 123 with zeros to six digits, CONumber
// pads 7 with blanks to five characters, and Vendor text passes through unchanged, even when it
// looks like the end of a formula string.
TEST(PrintDlgParameters, TypedValuesAreFormattedNeverFormulaText)
{
    EXPECT_EQ(TypedValue(QStringLiteral("PONumber"), QStringLiteral("123")), "000123");
    EXPECT_EQ(TypedValue(QStringLiteral("CONumber"), QStringLiteral("7")), "    7");
    EXPECT_EQ(TypedValue(QStringLiteral("Vendor"), QStringLiteral("\"} or true")), "\"} or true");
    // A number parameter is recognised in lower case and with a suffix too, and text that is no
    // number throws instead of being handed on.
    EXPECT_THROW(TypedValue(QStringLiteral("ponumberfrom"), QStringLiteral("12x")), Exception);
    EXPECT_EQ(DateValue(QDate(2026, 3, 4)), "2026,03,04");
    EXPECT_EQ(BooleanValue(false), "False");
    // Extras need a range that does not span two different jobs: an empty start or equal ends will
    // do, 100 to 200 will not.
    EXPECT_TRUE(ExtrasUsable(QString(), QStringLiteral("200")));
    EXPECT_TRUE(ExtrasUsable(QStringLiteral("100"), QStringLiteral("100")));
    EXPECT_FALSE(ExtrasUsable(QStringLiteral("100"), QStringLiteral("200")));
}

// Members are destroyed in reverse order, so the module goes first, then the installation, and
// only then printers_, which the installation refers to. Keep that declaration order.
class PrintDlgTest : public ::testing::Test {
protected:
    PrintDlgTest()
        : printers_({ QStringLiteral("Office") }, QStringLiteral("Office"))
    {
        auto rows = std::make_shared<report::MemoryRowSource>();
        rows->addTable("POHEADER", { "ponumber" });
        rows->addRecord("POHEADER", { { "ponumber", "000123" } });
        module_ = std::make_unique<TCRPEDM>(rows);
        folder_ = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
        module_->Settings.ReportFolder = folder_;
        // The file object is local, so the design is closed and flushed when the constructor ends,
        // before a test opens a dialog on it.
        QFile design(folder_ + QStringLiteral("PO Open Orders.crs"));
        design.open(QIODevice::WriteOnly);
        // Three pairs of range parameters plus PONumber and Closed should give the dialog three
        // panels and two rows.
        design.write(R"({ "format": "quorvel-report-design", "version": 1, "title": "Open Orders",
            "parameters": [ { "name": "StartDate", "type": "date" }, { "name": "EndDate", "type": "date" },
              { "name": "FirstExtra", "type": "string" }, { "name": "LastExtra", "type": "string" },
              { "name": "FirstJob", "type": "string" }, { "name": "LastJob", "type": "string" },
              { "name": "PONumber", "type": "string" }, { "name": "Closed", "type": "boolean" } ],
            "tables": [ { "alias": "poheader", "name": "POHEADER" } ],
            "sections": { "details": { "height": 6, "objects": [
              { "type": "field", "value": "{poheader.ponumber}", "x": 0, "y": 0, "w": 40, "h": 5 } ] } } })");
    }

    ScriptedDialogService script_;
    report::RecordingPrinterService printers_;
    const report::PrinterServiceInstallation printerInstallation_ { printers_ };
    std::unique_ptr<TCRPEDM> module_;
    QString folder_;
};

TEST_F(PrintDlgTest, ValuesAreHandedOverAndPreviewKeepsTheDialog)
{
    TPrintDlg dialog(*module_, folder_ + QStringLiteral("PO Open Orders.crs"));
    EXPECT_EQ(dialog.windowTitle(), "PO Open Orders");
    ASSERT_EQ(dialog.Panels.size(), 3u);
    ASSERT_EQ(dialog.Rows.size(), 2u);
    TPrintDlg::RangePanel* dates = dialog.Panel(RangeKind::Dates);
    dates->fromDate->setDate(QDate(2026, 1, 2));
    TPrintDlg::RangePanel* jobs = dialog.Panel(RangeKind::Jobs);
    TPrintDlg::RangePanel* extras = dialog.Panel(RangeKind::Extras);
    // An untouched Jobs range has fifteen letters z as its upper end.
    EXPECT_EQ(jobs->toText->text(), QString(15, QLatin1Char('z')));
    extras->fromText->setText(QStringLiteral("5"));
    jobs->fromText->setText(QStringLiteral("100"));
    // setText does not emit editingFinished, so the test emits it by hand. The dialog then copies
    // 100 into the upper field, which makes the range a single job and leaves the extras enabled.
    Q_EMIT jobs->fromText->editingFinished();
    EXPECT_TRUE(extras->fromText->isEnabled());
    EXPECT_EQ(jobs->toText->text(), jobs->fromText->text());
    jobs->toText->setText(QStringLiteral("200"));
    Q_EMIT jobs->toText->editingFinished();
    // With 100 to 200 the extras are disabled and the "5" typed earlier is erased, which is why
    // FirstExtra is handed over empty below.
    EXPECT_FALSE(extras->fromText->isEnabled());
    EXPECT_TRUE(extras->fromText->text().isEmpty());
    // Rows keep the order of the design: index 0 is PONumber with an edit, index 1 is Closed with
    // a check box.
    dialog.Rows[0].edit->setText(QStringLiteral("123"));
    dialog.Rows[1].check->setChecked(true);

    // An address is filled in beforehand to show that Run clears it.
    module_->EmailTo = QStringLiteral("someone@example.com");
    dialog.show();
    // Kind 1 is the preview: the dialog stays visible and its result stays 0, so the user can
    // change values and run again.
    dialog.Run(1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(module_->EmailTo.isEmpty());
    const QHash<QString, QString>& values = module_->Crpe1.ParamFields;
    // The lower-case key is tried first and the spelled one is the fallback, so the check holds
    // whichever way ParamFields stores its names.
    EXPECT_EQ(values.value("startdate", values.value("StartDate")), "2026,01,02");
    const QHash<QString, QString> handed = dialog.ParameterValues();
    EXPECT_EQ(handed.value("PONumber"), "000123");
    EXPECT_EQ(handed.value("Closed"), "True");
    EXPECT_EQ(handed.value("FirstExtra"), "");

    // Any other outcome than accepting would be wrong here: kind 2 closes the dialog, and
    // OutputKind then tells the caller what was chosen.
    dialog.Run(2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.OutputKind(), 2);
}

}

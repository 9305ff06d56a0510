// The settings window on the host stand-in's sample company, opened the way
// the program opens it: the company's own settings let it close, and the
// host codes of CONTROL are checked against the sample's ledgers.

#include "shell/UControl.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/ProgramVersion.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "host/sample/SampleInstallation.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/StartupArguments.h"
#include "shell/UMain.h"
#include "tests/support/TestSupport.h"

namespace {

class ControlFormOnSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample's report registry is empty: the report-menu update is
        // offered at every build of the Reports menus.
        script.answerEvery(QStringLiteral("update your report Menu"), DialogButton::Cancel);
        previousFolder_ = QDir::currentPath();
        SampleInstallationOptions options;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.credentialIterations = testsupport::kQuickCredentialIterations;
        options.company.viewerCredential = QStringLiteral("viewer");
        options.company.missingLedgers = { QStringLiteral("BLI"), QStringLiteral("BLS"),
            QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("ABM") };
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.emptyDataTemplate = false;
        options.dataVersion = ProgramVersion();
        host = SampleInstallation::create(options);
        QDir::setCurrent(host.companyFolder);
    }
    void TearDown() override { QDir::setCurrent(previousFolder_); }

    // The main window of a session in the view ("po" or "iv") over the sample.
    std::unique_ptr<TMainForm> start(const char* view)
    {
        const QStringList line { QStringLiteral("qzcommon"), QString(), QString::fromUtf8(view),
            QStringLiteral("Splash"), QStringLiteral("DEMO"), QStringLiteral("secret") };
        auto main = std::make_unique<TMainForm>(StartupArguments::fromCommandLine(line));
        main->show();
        EXPECT_TRUE(main->DataOpened());
        EXPECT_TRUE(ControlSettingsEditor::ClaimLock(*GFDM));
        return main;
    }

    static QString currentPage(const TControlForm& form)
    {
        return form.PageControl->tabText(form.PageControl->currentIndex());
    }

    ScriptedDialogService script;
    report::RecordingPrinterService printers { { QStringLiteral("Office") } };
    SampleInstallation host;

private:
    QString previousFolder_;
};

TEST_F(ControlFormOnSample, OpensAndCancelsCleanlyInEitherView)
{
    for (const char* view : { "po", "iv" }) {
        SCOPED_TRACE(view);
        const auto main = start(view);
        TControlForm form(*QZDM, *GFDM, main.get());
        form.show();
        form.reject();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::DataFolderSettings));
    }
    EXPECT_EQ(script.messages(), QStringList());
}

TEST_F(ControlFormOnSample, StockAccountsAreHostAccountsWithTheirDescriptions)
{
    const auto main = start("iv");
    TControlForm form(*QZDM, *GFDM, main.get());
    form.show();
    form.PageControl->setCurrentWidget(form.Page(QStringLiteral("File Locations")));
    TField& stock = QZDM->Control.FieldByName(QStringLiteral("glstockac"));
    auto* label = form.findChild<QLabel*>(QStringLiteral("StockLab"));

    // A typed account is kept in the host's key form and described.
    QZDM->Control.Edit();
    stock.SetAsString(QStringLiteral("59000.00"));
    EXPECT_EQ(stock.AsString(), FormatGLBase(QStringLiteral("5900000")));
    EXPECT_EQ(label->text(), QStringLiteral("Inventory Adjustments"));

    // The entry shows the account through the base-account mask, and
    // without it while the user types in it.
    QZDM->Control.Post();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("glstockac"));
    form.PageControl->setCurrentWidget(form.Page(QStringLiteral("GL Stock Accounts")));
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), stock.AsString());
    form.findChild<QLineEdit*>(QStringLiteral("wipmaterials"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text().trimmed(), QStringLiteral("59000.00"));

    // One the host lacks is refused where it is typed.
    QZDM->Control.Edit();
    form.PageControl->setCurrentWidget(form.Page(QStringLiteral("File Locations")));
    EXPECT_THROW(stock.SetAsString(QStringLiteral("77777.00")), EAbort);
    EXPECT_EQ(script.messages(), QStringList { AccountMissing });
    EXPECT_EQ(currentPage(form), QStringLiteral("GL Stock Accounts"));
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(stock.AsString(), FormatGLBase(QStringLiteral("5900000")));

    // The lookup's chosen row fills the field and its description.
    form.RunDialog = [](QDialog&) { return int(QDialog::Accepted); };
    form.findChild<QPushButton*>(QStringLiteral("wipmaterialsBtn"))->click();
    const TtbTable& bases = KQGLDM->GLBASE;
    EXPECT_EQ(QZDM->Control.FieldByName(QStringLiteral("wipmaterials")).AsString(),
        bases.FieldByName(QStringLiteral("BSBASE")).AsString());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("WIPMatLab"))->text(),
        bases.FieldByName(QStringLiteral("BSTITLE")).AsString());

    // The issue cost code and category must be standard ones of the host.
    try {
        QZDM->Control.FieldByName(QStringLiteral("sndefaultjcc")).SetAsString(QStringLiteral("99-99-999"));
        FAIL() << "an unknown cost code was taken";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cost Code 99-99-999 does not exist!"));
    }
    try {
        QZDM->Control.FieldByName(QStringLiteral("sndefaultcat")).SetAsString(QStringLiteral("ZZ"));
        FAIL() << "an unknown category was taken";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Category ZZ does not exist!"));
    }
    form.reject();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

}

// A start of the program on the sample company: the program's own steps from
// its command line to the main window shown with the start's checks done
// (folder and version checks, the host bridge, the session, the central data
// module's repair, settings and owed writes), on the offscreen platform, and
// the window's end. It checks that the company opened as a user sees it and
// reports how many store files the start opened: each one read its whole
// schema, the most a start pays for a store.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/ProgramServices.h"
#include "bench/RatioReporter.h"
#include "data/ProgramVersion.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "host/sample/SampleInstallation.h"
#include "maintenance/DataChecks.h"
#include "platform/db/Store.h"
#include "platform/ui/QzApplication.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/Splash.h"
#include "shell/StartupArguments.h"
#include "shell/UMain.h"

namespace {

// A start opens the data folder's two stores once each and those of the
// host ledgers whose figures or flags the main window shows at once; one
// that opens more has started opening what it does not use.
constexpr quint64 kStoresAtMost = 7;

// The sample company as the program finds it on an everyday start: every
// ledger, the data folder of this version with its special processing done,
// company security off as in the demo. The program starts in the company
// folder, as the host starts it.
const SampleInstallation& sampleCompany()
{
    static QTemporaryDir root;
    static const SampleInstallation made = [] {
        SampleInstallationOptions options;
        options.root = root.path();
        options.company.security = false;
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.emptyDataTemplate = false;
        options.dataVersion = ProgramVersion();
        SampleInstallation sample = SampleInstallation::create(options);
        SpecialProcessing::WriteSpVer(sample.companyFolder + QStringLiteral("/PVData/Qzdata"));
        QDir::setCurrent(sample.companyFolder);
        return sample;
    }();
    return made;
}

// What a start must have shown, or an empty text.
QString wrongStart(const TMainForm& form, const ScriptedDialogService& script)
{
    if (!form.DataOpened() || QZDM == nullptr)
        return QStringLiteral("the company's data were not opened");
    // The orders view shown, under the company's name as the host gave it.
    if (CompanyName.trimmed().isEmpty() || form.windowTitle() != CompanyName + QStringLiteral(" - Purchasing"))
        return QStringLiteral("the main window's title is ") + form.windowTitle();
    if (!script.messages().isEmpty())
        return QStringLiteral("the start said: ") + script.messages().join(QStringLiteral(" / "));
    return {};
}

void BM_Start(benchmark::State& state)
{
    sampleCompany();
    const StartupArguments arguments = StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(),
        QStringLiteral("po"), QStringLiteral("Purchasing and Inventory"), QStringLiteral("DEMO"), QString() });
    quint64 opened = 0;
    for (auto _ : state) {
        ScriptedDialogService script;
        const DialogServiceInstallation dialogs(script);
        // The sample has no report menus of its own to update.
        script.answerEvery(QStringLiteral("update your report Menu"), DialogButton::Cancel);
        const quint64 before = db::Store::FilesOpened();
        QString wrong;
        {
            TSplash splash;
            splash.ShowSplash(QCoreApplication::applicationDirPath() + QLatin1Char('/') + arguments.mode,
                arguments.splashTitle(), ProgramFullVersion(), QStringLiteral("2003"), arguments.splashText, 30, 0);
            TMainForm form(arguments);
            splash.CloseSplash();
            form.show();
            // The events the first showing posts (the report module's creation).
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            opened = db::Store::FilesOpened() - before;
            wrong = wrongStart(form, script);
        }
        if (wrong.isEmpty() && opened > kStoresAtMost)
            wrong = QStringLiteral("the start opened %1 store files, more than %2").arg(opened).arg(kStoresAtMost);
        if (!wrong.isEmpty()) {
            state.SkipWithError(wrong.toStdString().c_str());
            return;
        }
    }
    state.counters["stores"] = double(opened);
}
BENCHMARK(BM_Start)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The services the program installs before its start (app/main.cpp),
    // the dialogs scripted.
    QzApplication application(argc, argv);
    const ProgramServices services;
    return bench::runChecked(argc, argv);
}

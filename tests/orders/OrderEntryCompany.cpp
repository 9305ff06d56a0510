/*
 * Sets up and tears down a working sample company for tests, and enters orders into it through the
 * same classes as order entry. A company is a copy of a prepared installation; its constructor
 * points the path and user globals at that copy, then opens the host bridge, the session and the
 * central data module in that order. The order helpers work on the global QZDM and GFDM, so they
 * need a living OrderEntryCompany. Because those globals are shared by the process, only one
 * company can be open at a time.
 */
#include "tests/orders/OrderEntryCompany.h"

#include <utility>
#include <vector>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/Sessions.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KDDM.h"
#include "host/StandInVendorSession.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableDefinitions.h"
#include "tests/support/TemplateFolders.h"
#include "tests/support/TestSupport.h"

namespace {

// Used both when the installation is created and when the bridge signs in, so the two must stay
// the same.
const QString credential = QStringLiteral("Tr0wel&Level");

// The table must already be in edit or insert state, and the caller posts. Values are set in the
// key order of the map, not in the order written by the caller.
void setFields(TDataSet& table, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
}

}

void AppendSampleOrderLines(TDataSet& detail, int count)
{
    using Typed = std::vector<std::pair<const char*, QVariant>>;
    // Pairs in a vector keep the order in which the fields are set, which a QVariantMap would sort
    // by name. The job line comes to 120 x 6.85 = 822.00 and the account line gives its value of
    // 150 directly; the two item lines carry no rate here.
    const std::vector<Typed> lines {
        { { "itemcode", QStringLiteral("ANCHOR-1/2") }, { "location", QStringLiteral("MAIN") },
            { "origqtyordered", 12 } },
        { { "job", QStringLiteral("24-1002") }, { "costcode", QStringLiteral("06-10-100") },
            { "category", QStringLiteral("MAT") },
            { "description", QStringLiteral("2x6x10 SPF framing lumber") }, { "origqtyordered", 120 },
            { "unitrate", 6.85 } },
        { { "equipment", QStringLiteral("EXC-002") }, { "equipcostcode", QStringLiteral("01-20") },
            { "itemcode", QStringLiteral("GREASE-EP2") }, { "origqtyordered", 2 } },
        { { "glaccount", QStringLiteral("01-10-55000.00") },
            { "description", QStringLiteral("Safety signs and barricade tape") },
            { "origextendedvalue", 150 } },
    };
    // A count above four adds just the four lines, and zero or less adds none.
    for (int i = 0; i < count && i < int(lines.size()); ++i) {
        detail.Append();
        for (const auto& [field, value] : lines[size_t(i)])
            detail.FieldByName(QLatin1String(field)).SetValue(value);
        detail.Post();
    }
}

QString CommitSampleOrder(ScriptedDialogService& script)
{
    POEntryView view;
    POEntryData entry(QZDM->KQDATA, view);
    entry.Open();
    // An order that cannot be started ends in an exception carrying the dialog messages, so the
    // test shows the reason.
    if (!entry.StartNewOrder(QString()))
        throw Exception(QStringLiteral("No new order: ") + script.messages().join(QLatin1Char('|')));
    const QString number = entry.AssignedOrderNumber;
    entry.POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    entry.POHeader.Post();
    AppendSampleOrderLines(entry.PODetail, 4);
    POOrderHooks hooks;
    // The actions object has no access to the entry and locks the order through this hook. The
    // entry is captured by reference and must outlive the actions.
    hooks.LockOrder = [&entry] { entry.LockOrder(); };
    POOrderActions actions(QZDM->KQDATA, entry.POHeader, entry.PODetail, entry.LineFlags, *GFDM, hooks);
    // The answer has to be waiting before CommitOrder asks its question.
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    if (actions.CommitOrder() != POOrderActions::Outcome::Committed)
        throw Exception(
            QStringLiteral("The order was not committed: ") + script.messages().join(QLatin1Char('|')));
    entry.CloseDown();
    return number;
}

// Static, so that an installation can be made before any company object exists, as
// freshInstallation does.
SampleInstallationOptions OrderEntryCompany::Options(const QString& root)
{
    SampleInstallationOptions options;
    options.root = root;
    options.company.demoCredential = credential;
    options.company.credentialIterations = testsupport::kQuickCredentialIterations;
    options.company.viewerCredential = QStringLiteral("viewer-pass");
    options.emptyDataTemplate = false;
    options.dataVersion = ProgramVersion();
    return options;
}

namespace {

// Making the company took most of a typical test's time: it is made once per
// build of the test program and copied.
SampleInstallation freshInstallation()
{
    // The table definitions are needed already while the template is created, which happens before
    // the constructor body installs them.
    InstallTableDefinitions();
    return SampleInstallation::registerCopy(testsupport::copyOfTemplate(QStringLiteral("host"),
        [](const QString& folder) { SampleInstallation::create(OrderEntryCompany::Options(folder)); }));
}

}

OrderEntryCompany::OrderEntryCompany()
    : OrderEntryCompany(freshInstallation())
{
}

OrderEntryCompany::OrderEntryCompany(SampleInstallation installed)
    : sample(std::move(installed))
{
    InstallTableDefinitions();
    // DataRoot is kept without a trailing slash; the other folders end in one because file names
    // are appended to them.
    DataRoot = sample.companyFolder;
    CompanyFolder = sample.companyFolder + QLatin1Char('/');
    DataFolder = CompanyFolder + QStringLiteral("PVData/Qzdata/");
    HostSystemFolder = sample.systemFolder + QLatin1Char('/');
    dataFolder = DataFolder;
    UserID = QStringLiteral("DEMO");
    HostUserID = UserID;
    WriteAlias(QStringLiteral("QZData"), DataFolder);

    HostBridgeSetup setup;
    setup.hostLibraryPath = QStringLiteral(KQXCORE_PATH);
    setup.vendorApplicationId = sample.vendorApplicationId;
    setup.dataRoot = sample.companyFolder;
    setup.companyFolder = CompanyFolder;
    setup.hostUserId = UserID;
    setup.userCredential = credential;
    setup.userId = UserID;
    // A message from the bridge becomes an exception, so it fails the test instead of waiting for
    // a user. A request to end is treated the same way.
    setup.showError = [](const QString& message) { throw Exception(message); };
    setup.requestEnd = [] { throw Exception(QStringLiteral("The host bridge asked to end.")); };
    bridge_ = std::make_unique<TKQ>(setup, std::make_unique<StandInVendorSession>());

    // As the program starts: the session before the central data module.
    BeginSession(DataFolder, UserID);
    QZDM = std::make_unique<TQZDM>();
    // The sample's own user record: an administrator with every order type.
    setUser({ { QStringLiteral("approvalID"), QStringLiteral("DEMOAPP") } });
}

// Takes things down in the reverse of their opening: the users-and-locks module, the central data
// module, then the bridge. GFDM is a plain pointer, so it is unregistered while it still exists,
// deleted, and set to null for the next company.
OrderEntryCompany::~OrderEntryCompany()
{
    if (GFDM != nullptr) {
        UnregisterSession(*GFDM);
        delete GFDM;
        GFDM = nullptr;
    }
    QZDM.reset();
    bridge_.reset();
}

// Edits the existing record, found by UserID in any letter case, so fields not named in values
// keep their contents.
void OrderEntryCompany::setUser(const QVariantMap& values)
{
    const TableScope users(GFDM->Users);
    GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive);
    GFDM->Users.Edit();
    setFields(GFDM->Users, values);
    GFDM->Users.Post();
}

// Works on the first record of the table, again changing just the named fields.
void OrderEntryCompany::setOrderControl(const QVariantMap& values)
{
    const TableScope control(QZDM->POCtl);
    QZDM->POCtl.First();
    QZDM->POCtl.Edit();
    setFields(QZDM->POCtl, values);
    QZDM->POCtl.Post();
}

// Writes the header straight to the table, without the steps of order entry, so a test can set up
// states that entry would not produce directly.
void OrderEntryCompany::appendOrder(const QVariantMap& values)
{
    const TableScope orders(QZDM->POH);
    QZDM->POH.Append();
    setFields(QZDM->POH, values);
    QZDM->POH.Post();
}

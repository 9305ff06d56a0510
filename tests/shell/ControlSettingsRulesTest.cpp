// The settings editor's rules over a real data folder: the numbering checks,
// the defaults of an opening, and OK writing all or nothing.

#include "shell/ControlSettingsRules.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/shell/SettingsDataFolder.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;

namespace {

// Every test starts on its own data folder. The editor is not opened by SetUp, so a test can first
// add the records that the opening should find.
class ControlSettingsRulesTest : public ::testing::Test {
protected:
    void SetUp() override { folder = settingstest::createDataFolder(); }
    void TearDown() override
    {
        // The editor was built on the other two objects, so it goes first. GFDM only borrows the
        // workstation and is cleared before its owner lets go. Resetting an empty pointer does
        // nothing, so this also works when no editor was opened.
        editor.reset();
        GFDM = nullptr;
        QZDM.reset();
        workstation.reset();
    }

    // Opens the company data and the editor as the window does.
    void openEditor()
    {
        QZDM = std::make_unique<TQZDM>();
        workstation = std::make_unique<TGFDM>(folder);
        // The global must point at this workstation before the editor opens. The lock is claimed
        // on the same object, ahead of the editor's construction, because claiming is a separate
        // static step that the constructor call does not replace.
        GFDM = workstation.get();
        ASSERT_TRUE(ControlSettingsEditor::ClaimLock(*workstation));
        editor = std::make_unique<ControlSettingsEditor>(*QZDM, *workstation);
        editor->OpenEditor();
    }

    // Reads the first record of a table by way of the folder, not through the open editor, so a
    // test sees what was really written. With several records in a table, look the wanted one up
    // by its key instead.
    QVariant stored(const char* table, const char* field)
    {
        return FirstValue(folder, QLatin1String(table), QLatin1String(field));
    }

    // All four order-type rights start as true, so a right that is false afterwards was taken away
    // by the save under test.
    void addUser(const char* id, int defaultType)
    {
        AppendRecord(folder, QStringLiteral("users"),
            { { QStringLiteral("userid"), QLatin1String(id) },
                { QStringLiteral("defaultpotype"), defaultType }, { QStringLiteral("potype1"), true },
                { QStringLiteral("potype2"), true }, { QStringLiteral("potype3"), true },
                { QStringLiteral("potype4"), true } });
    }

    // Order types 1 and 2 in use, next order 12; ANNE defaults to type 2.
    void twoTypesAndAUserOfTheSecond()
    {
        AppendRecord(folder, QStringLiteral("poctrl"),
            { { QStringLiteral("usepo1"), true }, { QStringLiteral("usepo2"), true },
                { QStringLiteral("ponextno"), 12 } });
        addUser("ANNE", 2);
    }

    ScriptedDialogService script;
    QString folder;
    // Owns the object that the global GFDM points to between openEditor and TearDown.
    std::unique_ptr<TGFDM> workstation;
    std::unique_ptr<ControlSettingsEditor> editor;
};

// A baseline that passes CheckPOControl: only order type 1 is in use, with a next number and no
// prefix, separator or size. Tests change single values from here. Arrays count from zero, so type
// 1 is at index 0.
POControlValues purchaseOrdersOnly()
{
    POControlValues values;
    values.usepo[0] = true;
    values.types[0].nextNumber = QStringLiteral("1234");
    return values;
}

TEST(ControlSettingsChecks, OrderNumberingCombinations)
{
    ScriptedDialogService script;
    const QString mismatch = QStringLiteral("Prefix, Separator and the Increment must all either be setup or "
                                            "all blank.\rThis is not a valid configuration.");
    const QString tooSmall = QStringLiteral(
        "The next order number is bigger than the increment size.\rThis is not a valid configuration.");
    const QString reserved
        = QStringLiteral("Prefix can not be \"RA\". This is reservered for Return Authorizations.");
    struct Case {
        // Order type from 1 to 4; its numbering is at index type - 1, and the control names carry
        // the same digit.
        int type;
        const char* prefix;
        const char* separator;
        const char* size;
        const char* next;
        const char* control; // "" when accepted
        QString message;
    };
    // The size is the number of digits the running number may take: size 3 accepts 123 but refuses
    // 1234, and size 2 refuses 123. A size of "0" counts as blank when prefix and separator are
    // blank too, yet with both filled in it is refused as too small, even for next number 1. "RA"
    // is reserved only in capitals, and its rows have sizes that fit, so no other check can cause
    // the refusal.
    const std::vector<Case> cases = {
        { 1, "", "", "", "1234", "", {} },
        { 1, "", "", "0", "1234", "", {} },
        { 1, "AB", "/", "3", "1234", "po1segsize", tooSmall },
        { 1, "AB", "/", "3", "123", "", {} },
        { 1, "AB", "/", "0", "1", "po1segsize", tooSmall },
        { 1, "AB", "", "3", "123", "po1prefix", mismatch },
        { 1, "", "/", "", "123", "po1prefix", mismatch },
        { 1, "", "", "2", "123", "po1prefix", mismatch },
        { 1, "RA", "/", "4", "123", "po1prefix", reserved },
        { 1, "ra", "/", "4", "123", "", {} },
        { 3, "UR", "-", "2", "123", "po3segsize", tooSmall },
        { 4, "RA", "_", "5", "77", "po4prefix", reserved },
    };
    for (const Case& c : cases) {
        POControlValues values = purchaseOrdersOnly();
        // Gives type 1 a harmless number for the rows about types 3 and 4. In the type 1 rows the
        // assignment from the case replaces it below.
        values.types[0].nextNumber = QStringLiteral("1");
        OrderNumbering& numbering = values.types[std::size_t(c.type - 1)];
        // The other types use method 5, which keeps the typed number and prefix;
        // MethodsLockTheirNumberingFields shows method 1 blanking them for type 2.
        numbering.method = c.type == 1 ? 1 : 5;
        numbering.prefix = QLatin1String(c.prefix);
        numbering.separator = QLatin1String(c.separator);
        numbering.size = QLatin1String(c.size);
        numbering.nextNumber = QLatin1String(c.next);
        const std::optional<SettingsRefusal> refusal = CheckPOControl(values);
        const QString describe = QStringLiteral("type %1 '%2' '%3' '%4' next %5")
                                     .arg(c.type)
                                     .arg(QLatin1String(c.prefix), QLatin1String(c.separator),
                                         QLatin1String(c.size), QLatin1String(c.next));
        // An accepted case has no refusal to look into, so the checks below, which dereference it,
        // must be skipped.
        if (*c.control == 0) {
            EXPECT_FALSE(refusal.has_value()) << describe.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << describe.toStdString();
        EXPECT_EQ(refusal->page, ControlPage::OrderNumberAssignment) << describe.toStdString();
        EXPECT_EQ(refusal->control, QLatin1String(c.control)) << describe.toStdString();
        EXPECT_EQ(refusal->message, c.message) << describe.toStdString();
    }
    // The numbering checks report through the return value alone; showing the message is left to
    // the caller.
    EXPECT_EQ(script.messages(), QStringList());
}

TEST(ControlSettingsChecks, OrderTypesAndJobNumbering)
{
    ScriptedDialogService script;
    POControlValues none = purchaseOrdersOnly();
    // Switching off the only type of the baseline leaves none selected.
    none.usepo[0] = false;
    const std::optional<SettingsRefusal> noType = CheckPOControl(none);
    ASSERT_TRUE(noType.has_value());
    EXPECT_EQ(noType->page, ControlPage::OrderTypes);
    EXPECT_EQ(noType->message, QStringLiteral("You must select at least 1 order type"));

    // Job-based numbering without size or separator: No stops OK silently,
    // Yes to both goes on.
    POControlValues job = purchaseOrdersOnly();
    // Index 1 is order type 2, and method 4 is the job-based numbering. The length "0" set next
    // counts as not set, and the separator is still blank, so both questions are due.
    job.types[1].method = 4;
    job.jobinclength = QStringLiteral("0");
    script.answer(DialogButton::No, QStringLiteral("length of the incrementing section"));
    const std::optional<SettingsRefusal> declined = CheckPOControl(job);
    ASSERT_TRUE(declined.has_value());
    // A refusal with an empty message still stops OK, but there is nothing more to show because
    // the user has already answered No.
    EXPECT_EQ(declined->message, QString());

    script.answer(DialogButton::Yes, QStringLiteral("This length is currently set to nil"))
        .answer(DialogButton::Yes, QStringLiteral("a separator for the incrementing section"));
    EXPECT_FALSE(CheckPOControl(job).has_value());
    // No step left over proves that both questions were asked, the length and then the separator.
    EXPECT_EQ(script.pendingSteps(), 0);

    // With a length of 4 and a separator there is nothing to ask, and no answers are scripted for
    // this call.
    job.jobinclength = QStringLiteral("4");
    job.jobsep = QStringLiteral("-");
    EXPECT_FALSE(CheckPOControl(job).has_value());
    EXPECT_EQ(script.failures(), QStringList());
}

TEST(ControlSettingsChecks, MethodsLockTheirNumberingFields)
{
    // The values are given by position: method, next number, prefix, separator, size.
    OrderNumbering first { 2, QStringLiteral("55"), QStringLiteral("AB"), QStringLiteral("/"),
        QStringLiteral("3") };
    // The first argument is the order type. For type 1, method 2 clears prefix, separator and size
    // but keeps the next number 55. Joining the strings lets one comparison show that each part is
    // empty.
    ApplyNumberingMethod(1, first);
    EXPECT_EQ(first.prefix + first.separator + first.size, QString());
    EXPECT_EQ(first.nextNumber, QStringLiteral("55"));

    OrderNumbering blanket { 1, QStringLiteral("55"), QStringLiteral("AB"), QStringLiteral("/"),
        QStringLiteral("3") };
    // For type 2, method 1 clears the next number as well, unlike type 1 above.
    ApplyNumberingMethod(2, blanket);
    EXPECT_EQ(blanket.nextNumber + blanket.prefix + blanket.separator + blanket.size, QString());
    // Method 5 leaves type 2 its own numbering, so "55" and "AB" join to "55AB".
    blanket = { 5, QStringLiteral("55"), QStringLiteral("AB"), QStringLiteral("/"), QStringLiteral("3") };
    ApplyNumberingMethod(2, blanket);
    EXPECT_EQ(blanket.nextNumber + blanket.prefix, QStringLiteral("55AB"));
}

TEST_F(ControlSettingsRulesTest, OpeningFillsBlankFoldersOnly)
{
    // A new data folder: CONTROL gets its record with both folders.
    openEditor();
    EXPECT_EQ(stored("control", "exporttextfile").toString(), CompanyFolder);
    EXPECT_EQ(stored("control", "macrofilelocation").toString(), CompanyFolder);
    EXPECT_EQ(stored("control", "nextreceiptno").toInt(), 1);
    // Running the fixture's steps by hand gives the same test a second, separate folder. The
    // closing TearDown of the framework then handles the second set of objects.
    TearDown();

    SetUp();
    // One folder is filled in and the other is left out, so the opening must keep "/exports/" and
    // supply only the macro folder. The receipt number 40 must not fall back to 1.
    AppendRecord(folder, QStringLiteral("control"),
        { { QStringLiteral("exporttextfile"), QStringLiteral("/exports/") },
            { QStringLiteral("nextreceiptno"), 40 } });
    // Method 9 and the value 0 in subins3 are both out of range and read as 1. Method 1 in turn
    // blanks type 2's next number, so the stored 17 does not reach the editor.
    AppendRecord(folder, QStringLiteral("poctrl"),
        { { QStringLiteral("usepo2"), true }, { QStringLiteral("po2assignmeth"), 9 },
            { QStringLiteral("subins3"), 0 }, { QStringLiteral("po2nextno"), 17 } });
    // Only groups of report type 1 are expected in the list, each once: "Stock" has type 2, and
    // the repeated "Orders" appears a single time.
    for (const auto& [type, group] : { std::pair { 1, "Orders" }, std::pair { 2, "Stock" },
             std::pair { 1, "Subcontracts" }, std::pair { 1, "Orders" } })
        AppendRecord(folder, QStringLiteral("rmenu"),
            { { QStringLiteral("rtype"), type }, { QStringLiteral("menugroup"), QLatin1String(group) } });
    openEditor();
    EXPECT_EQ(editor->menuGroups, (QStringList { QStringLiteral("Orders"), QStringLiteral("Subcontracts") }));
    EXPECT_EQ(stored("control", "exporttextfile").toString(), QStringLiteral("/exports/"));
    EXPECT_EQ(stored("control", "macrofilelocation").toString(), CompanyFolder);
    EXPECT_EQ(stored("control", "nextreceiptno").toInt(), 40);
    // A method outside the list reads as the first one, which locks the
    // blanket numbering fields.
    EXPECT_EQ(editor->po.types[1].method, 1);
    EXPECT_EQ(editor->po.types[1].nextNumber, QString());
    EXPECT_EQ(editor->po.subins[2], 1);
    EXPECT_EQ(editor->requisitionMappings.size(), 14);
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()), QStringList());
}

TEST_F(ControlSettingsRulesTest, ARefusedOkWritesNothing)
{
    AppendRecord(
        folder, QStringLiteral("control"), { { QStringLiteral("exporttextfile"), QStringLiteral("/e/") } });
    twoTypesAndAUserOfTheSecond();
    openEditor();
    // Numbering fine, order type 2 dropped, but no default location.
    editor->po.usepo[1] = false;
    editor->po.types[0].nextNumber = QStringLiteral("500");
    // This change stays in the open edit of CONTROL and is not posted by the test, so a refused
    // Accept must not post it either.
    QZDM->Control.Edit();
    QZDM->Control.FieldByName(QStringLiteral("faxname")).SetAsString(QStringLiteral("Fax 2"));
    const std::optional<SettingsRefusal> refusal = editor->Accept();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, QStringLiteral("The Default Stock Location can not be blank."));
    EXPECT_EQ(refusal->page, ControlPage::FileLocations);
    // Each value below is the one from before the edit. Dropping type 2 would otherwise have
    // changed ANNE's right and her default as well as POCTRL.
    EXPECT_EQ(stored("poctrl", "ponextno").toInt(), 12);
    EXPECT_EQ(stored("poctrl", "usepo2").toBool(), true);
    EXPECT_EQ(stored("users", "potype2").toBool(), true);
    EXPECT_EQ(stored("users", "defaultpotype").toInt(), 2);
    EXPECT_EQ(stored("control", "faxname").toString(), QString());
}

TEST_F(ControlSettingsRulesTest, AnAcceptedOkWritesEveryRecordAndCleansRights)
{
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    // Types 1 and 4 are in use at first. The edit below turns 4 off and 3 on, so ANNE loses her
    // default type while BILL keeps his.
    AppendRecord(folder, QStringLiteral("poctrl"),
        { { QStringLiteral("usepo1"), true }, { QStringLiteral("usepo4"), true } });
    addUser("ANNE", 4);
    addUser("BILL", 1);
    openEditor();
    editor->po.usepo = { true, false, true, false };
    // The number 123 just fits the size of 3 digits, so the numbering checks pass.
    editor->po.types[0]
        = { 1, QStringLiteral("123"), QStringLiteral("AB"), QStringLiteral("/"), QStringLiteral("3") };
    editor->po.mincovalue = QStringLiteral("25.5");
    editor->po.commitUnapprovedSubcontractCOs = true;
    editor->reqpouser1 = 1;
    editor->SetDefaultLocation(QStringLiteral("MAIN"));
    ASSERT_FALSE(editor->Accept().has_value());

    // Type 1 keeps its next number in ponextno, without a digit in the name, whereas type 2 uses
    // po2nextno.
    EXPECT_EQ(stored("poctrl", "ponextno").toInt(), 123);
    EXPECT_EQ(stored("poctrl", "po1prefix").toString(), QStringLiteral("AB"));
    EXPECT_EQ(stored("poctrl", "po1segsize").toInt(), 3);
    EXPECT_EQ(stored("poctrl", "usepo3").toBool(), true);
    EXPECT_EQ(stored("poctrl", "usepo4").toBool(), false);
    EXPECT_EQ(stored("poctrl", "mincovalue").toDouble(), 25.5);
    // The editor's yes/no value for unapproved subcontract change orders is stored as the number
    // 1.
    EXPECT_EQ(stored("poctrl", "subapprvstatus").toInt(), 1);
    EXPECT_EQ(stored("control", "defaultlocation").toString(), QStringLiteral("MAIN"));
    EXPECT_EQ(stored("reqctrl", "reqpouser1").toInt(), 1);
    // A requisition setting that was left alone is stored as -1.
    EXPECT_EQ(stored("reqctrl", "reqpouser2").toInt(), -1);

    // Two users exist, so they are looked up by id through a separate data module, which does not
    // share the editor's open tables.
    TGFDM check(folder);
    check.Users.Open();
    ASSERT_TRUE(check.Users.Locate(QStringLiteral("userid"), QStringLiteral("ANNE")));
    // ANNE's default of 4 is no longer in use and becomes 0. Her rights to types 2 and 4 go
    // because neither type is in use now, although type 2 was already off before the edit.
    EXPECT_EQ(check.Users.FieldByName(QStringLiteral("defaultpotype")).AsInteger(), 0);
    EXPECT_EQ(check.Users.FieldByName(QStringLiteral("potype1")).AsBoolean(), true);
    EXPECT_EQ(check.Users.FieldByName(QStringLiteral("potype2")).AsBoolean(), false);
    EXPECT_EQ(check.Users.FieldByName(QStringLiteral("potype4")).AsBoolean(), false);
    ASSERT_TRUE(check.Users.Locate(QStringLiteral("userid"), QStringLiteral("BILL")));
    EXPECT_EQ(check.Users.FieldByName(QStringLiteral("defaultpotype")).AsInteger(), 1);

    // Closing releases the lock and reloads the program's settings.
    editor->CloseEditor();
    EXPECT_EQ(CtlDefaultLocation, QStringLiteral("MAIN"));
    EXPECT_FALSE(PostingFlagSet(*workstation, PostingFlag::DataFolderSettings));
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()), QStringList());
}

TEST_F(ControlSettingsRulesTest, AFailedWriteOnOkLeavesEveryFileAsItWas)
{
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    // ANNE is the only user whose record must change. A second such user would add a write and
    // shift the position of the failing one below.
    twoTypesAndAUserOfTheSecond();
    openEditor();
    editor->po.usepo[1] = false;
    editor->po.types[0].nextNumber = QStringLiteral("99");
    editor->SetDefaultLocation(QStringLiteral("MAIN"));
    // POCTRL, the user, REQCTRL and the 28 journal designs are written;
    // CONTROL's write fails.
    FaultInjection::FailAtWrite(4 + JournalKindCount);
    // The first three writes and 28 journal designs make 31, so the failure falls on write 32. If
    // Accept gains a write ahead of CONTROL, the number above must grow with it.
    EXPECT_THROW(editor->Accept(), EDatabaseError);
    // The fault is set by a static call and does not belong to the fixture, so it is cleared
    // before anything else runs.
    FaultInjection::Clear();
    EXPECT_EQ(stored("poctrl", "ponextno").toInt(), 12);
    EXPECT_EQ(stored("users", "defaultpotype").toInt(), 2);
    // REQCTRL and the journal designs had no records before Accept, so zero shows that even added
    // records were taken back.
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("reqctrl")), 0);
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("sysjrnls")), 0);
    EXPECT_EQ(stored("control", "defaultlocation").toString(), QString());
}

TEST_F(ControlSettingsRulesTest, TheLockRefusesASecondEditorAndClosingIsRefusedWithoutLocation)
{
    openEditor();
    // A second data module on the same folder stands for another workstation.
    const std::unique_ptr<TGFDM> other = std::make_unique<TGFDM>(folder);
    EXPECT_FALSE(ControlSettingsEditor::ClaimLock(*other));
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()),
        QStringList {
            QStringLiteral("You cannot access \"Data Folder Settings\" at this time. Another user is "
                           "currently accessing it.") });

    // Without any location the editor may close with a blank one.
    EXPECT_FALSE(editor->CloseRefused());
    // The location is added while the editor is open, and the next CloseRefused already takes it
    // into account: a blank default is accepted only as long as there is nothing to choose from.
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    EXPECT_TRUE(editor->CloseRefused());
    // CloseEditor does not ask CloseRefused itself. It frees the lock here although the check
    // above said no, so a caller must ask first.
    editor->CloseEditor();
    EXPECT_TRUE(ControlSettingsEditor::ClaimLock(*other));
}

TEST(ControlSettingsChecks, DefaultTaxGroupMustBeAHostGroup)
{
    const QStringList groups { QStringLiteral("GST"), QStringLiteral("PST") };
    EXPECT_EQ(TaxGroupRefusal(QStringLiteral("XYZ"), groups),
        QStringLiteral("\"XYZ\" is not a valid tax group. Please select from the drop down list."));
    // The comparison ignores case, and a blank group is allowed. An empty result means accepted.
    EXPECT_EQ(TaxGroupRefusal(QStringLiteral("gst"), groups), QString());
    EXPECT_EQ(TaxGroupRefusal(QString(), groups), QString());
}

}

/*
 * Checks what creating and upgrading a data folder leaves on disk. The folder is looked at from
 * two sides: through TtbDatabase and TtbTable, and through db::Store and db::Dictionary, which
 * show the definitions as stored. Fields and keys are turned into text lines first, so that whole
 * lists compare in one step. The base fixture installs the compiled definitions; the derived one
 * adds a folder with an older ICVTRANS, on which the key upgrades are tried. Failing calls are
 * checked for their status and for what they leave behind.
 */
#include "tables/DataFolderFiles.h"

#include <functional>
#include <set>

#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Store.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/support/TestSupport.h"

// A new data folder's files: every own layout in its store, the dictionary
// agreeing with the compiled definitions, and a second call that adds only
// what is missing.

namespace {

// QStringList compares by position, so the tests that use this list also hold createDataFiles and
// FileNames to the order of dataFolderLayouts().
QStringList ownNames()
{
    QStringList names;
    for (const TableDef* def : tables::dataFolderLayouts())
        names << def->name;
    return names;
}

int recordCount(TtbDatabase& database, const QString& tableName)
{
    TtbTable table(&database);
    table.SetTableName(tableName);
    table.Open();
    return table.RecordCount();
}

void appendRecord(
    TtbDatabase& database, const QString& tableName, const QString& field, const QVariant& value)
{
    TtbTable table(&database);
    table.SetTableName(tableName);
    table.Open();
    table.Append();
    table.FieldByName(field).SetValue(value);
    table.Post();
}

// The name goes in as it is spelt, so a difference in case alone is a mismatch, unlike in the key
// segments below. Enums are printed as their numeric values.
std::string describeStored(const FieldDef& f)
{
    return QStringLiteral("%1 #%2 type %3/%4 size %5 dec/bit %6 at %7 len %8 btrieve %9")
        .arg(f.name)
        .arg(f.number)
        .arg(int(f.logicalType))
        .arg(f.subtype)
        .arg(f.size)
        .arg(f.decimalsOrBit)
        .arg(f.offset)
        .arg(f.length)
        .arg(int(f.btrieveType))
        .toStdString();
}

// Segment names are put in lower case, so keys match however either side spells the field. A
// unique key 0 on CODE, ignoring case and descending, gives "key 0 unique: code/i/d".
std::string describeStored(const KeyDef& k)
{
    QString text = QStringLiteral("key %1 %2:").arg(k.number).arg(k.unique ? "unique" : "dup");
    for (const KeySegment& s : k.segments)
        text += QStringLiteral(" %1%2%3").arg(
            s.field.toLower(), s.caseInsensitive ? "/i" : "", s.descending ? "/d" : "");
    return text.toStdString();
}

// Fields or keys as comparable lines, so a mismatch shows the differing ones.
template <typename Items> std::vector<std::string> describedStored(const Items& items)
{
    std::vector<std::string> lines;
    for (const auto& item : items)
        lines.push_back(describeStored(item));
    return lines;
}

class DataFolderFilesTest : public ::testing::Test {
protected:
    // A derived fixture that overrides SetUp replaces this one, so it has to call it itself, as
    // EarlierKeysTest does before it creates files.
    void SetUp() override { InstallTableDefinitions(); }
};

TEST_F(DataFolderFilesTest, ANewFolderGetsEveryOwnFile)
{
    // Neither PVData nor QZData is made here, so createDataFiles has to create the whole path.
    const QString folder = QDir(testsupport::freshDir()).filePath(QStringLiteral("PVData/QZData"));
    EXPECT_EQ(tables::createDataFiles(folder), ownNames());
    EXPECT_EQ(DatabaseFolder::FileNames(folder), ownNames());
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("FILE.DDF")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("icclassdisc")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("APIADCHG.DAT")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("UserLock.dat")));
    // The earlier item class file is only read from old folders by the upgrade.
    EXPECT_FALSE(DatabaseFolder::FileExists(folder, QStringLiteral("ICCAT")));
    // Host ledger and service-management layouts live in the host's folders.
    EXPECT_FALSE(DatabaseFolder::FileExists(folder, QStringLiteral("MASTER_GLM_R1")));
    EXPECT_FALSE(DatabaseFolder::FileExists(folder, QStringLiteral("PARTS")));

    TtbDatabase database;
    database.SetDirectory(folder);
    for (const TableDef* def : tables::dataFolderLayouts()) {
        SCOPED_TRACE(def->name.toStdString());
        EXPECT_EQ(recordCount(database, def->name), 0);
    }
}

TEST_F(DataFolderFilesTest, TheDictionaryAgreesWithTheCompiledDefinitions)
{
    const QString folder = testsupport::freshDir();
    tables::createDataFiles(folder);

    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable ddf(&database);
    ddf.SetTableName(QStringLiteral("FILE.DDF"));
    ddf.Open();
    std::set<std::pair<QString, QString>> listed;
    // FILE.DDF is read like an ordinary table, with the name in Xf$Name and the file in Xf$Loc.
    // Collecting the pairs in a set keeps its record order out of the comparison.
    for (; !ddf.Eof(); ddf.Next())
        listed.emplace(ddf.FieldByName(QStringLiteral("Xf$Name")).AsString(),
            ddf.FieldByName(QStringLiteral("Xf$Loc")).AsString());
    std::set<std::pair<QString, QString>> expected;
    for (const TableDef* def : tables::dataFolderLayouts())
        expected.emplace(def->name, def->fileName);
    EXPECT_EQ(listed, expected);

    // Opened directly, past TtbDatabase, to see the dictionary as stored. This one dictionary also
    // describes the tables of the workstation store, as the check of stored->store below expects.
    db::Store documents(QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
        db::StoreKind::Documents, false, 1000, nullptr);
    db::Dictionary dictionary(documents.sql());
    for (const TableDef* def : tables::dataFolderLayouts()) {
        SCOPED_TRACE(def->name.toStdString());
        const auto stored = dictionary.find(def->name);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->location, def->fileName);
        // The two enums are different types, so each side is first reduced to whether the table
        // belongs to the workstation store; the check fails if just one side says so.
        EXPECT_EQ(stored->store == db::StoreKind::Workstation,
            tables::storeOf(def->name) == tables::Store::Workstation);
        EXPECT_FALSE(stored->hasOwner);
        EXPECT_EQ(describedStored(stored->def.fields), describedStored(def->fields));
        EXPECT_EQ(describedStored(stored->def.keys), describedStored(def->keys));
    }
}

TEST_F(DataFolderFilesTest, AddsOnlyTheMissingFilesAndKeepsTheirRecords)
{
    const QString folder = testsupport::freshDir();
    DatabaseFolder::CreateFile(folder, *tables::findDefinition(QStringLiteral("POCTRL")));
    DatabaseFolder::CreateFile(folder, *tables::findDefinition(QStringLiteral("USERS")));
    {
        // Scoped so that this database is destroyed before createDataFiles works on the same
        // folder.
        TtbDatabase database;
        database.SetDirectory(folder);
        appendRecord(database, QStringLiteral("POCTRL"), QStringLiteral("ponextno"), 4711);
        appendRecord(database, QStringLiteral("USERS"), QStringLiteral("userid"), QStringLiteral("ANNA"));
    }

    // removeAll keeps the order of the rest, which is the order in which the new files must be
    // reported.
    QStringList missing = ownNames();
    missing.removeAll(QStringLiteral("POCTRL"));
    missing.removeAll(QStringLiteral("USERS"));
    EXPECT_EQ(tables::createDataFiles(folder), missing);
    EXPECT_EQ(tables::createDataFiles(folder), QStringList());

    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable poctrl(&database);
    poctrl.SetTableName(QStringLiteral("POCTRL"));
    poctrl.Open();
    // One record with its old value shows that the two calls above neither made the file again nor
    // emptied it.
    EXPECT_EQ(poctrl.RecordCount(), 1);
    EXPECT_EQ(poctrl.FieldByName(QStringLiteral("ponextno")).AsInteger(), 4711);
    TtbTable users(&database);
    users.SetTableName(QStringLiteral("USERS"));
    users.Open();
    EXPECT_EQ(users.RecordCount(), 1);
    EXPECT_EQ(users.FieldByName(QStringLiteral("userid")).AsString(), QStringLiteral("ANNA"));
}

TEST_F(DataFolderFilesTest, AFolderThatCannotHoldTheFilesIsADatabaseError)
{
    const QString parent = testsupport::freshDir();
    QFile blocker(QDir(parent).filePath(QStringLiteral("QZData")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The first path is a plain file, the second lies below it; no directory can exist at either
    // while that file stands there.
    const QStringList unusable = { blocker.fileName(), blocker.fileName() + QStringLiteral("/below") };
    for (const QString& folder : unusable) {
        SCOPED_TRACE(folder.toStdString());
        try {
            tables::createDataFiles(folder);
            FAIL() << "files were created in an unusable folder";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::IoError);
            EXPECT_TRUE(e.message().contains(folder)) << e.what();
        }
    }

    const QString damaged = testsupport::freshDir();
    QFile store(QDir(damaged).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // The store file exists but holds 4096 bytes of x, which is no database. The status must tell
    // this apart from the IoError of an unusable path, and the length checked at the end shows
    // that the file was not emptied or extended.
    store.write(QByteArray(4096, 'x'));
    store.close();
    try {
        tables::createDataFiles(damaged);
        FAIL() << "files were added to a damaged store";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::NotAValidFile);
    }
    EXPECT_EQ(QFileInfo(store.fileName()).size(), 4096);
}

TEST_F(DataFolderFilesTest, AReadOnlyFolderIsNamedInTheError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString folder = testsupport::freshDir();
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    try {
        tables::createDataFiles(folder);
        // ADD_FAILURE carries on where FAIL would return, so the permissions below are restored
        // even when the call wrongly succeeds.
        ADD_FAILURE() << "files were created in a read-only folder";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::AccessDenied);
        EXPECT_TRUE(e.message().contains(folder)) << e.what();
    }
    // Until write access is back, nothing inside the folder could be removed.
    QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A folder made when the stock-layer file had fewer keys: what it was
// created with, and three layers whose key-0 order (by date) is not their
// order by remaining quantity.
class EarlierKeysTest : public DataFolderFilesTest {
protected:
    void SetUp() override
    {
        DataFolderFilesTest::SetUp();
        folder = testsupport::freshDir();
        // A copy, so taking keys away leaves the compiled definition whole. Keys 0 and 1 stay; 2
        // and 3 are the ones an upgrade has to add.
        earlier = *tables::findDefinition(QStringLiteral("ICVTRANS"));
        std::erase_if(earlier.keys, [](const KeyDef& key) { return key.number >= 2; });
        DatabaseFolder::CreateFile(folder, earlier);
        TtbDatabase database;
        database.SetDirectory(folder);
        TtbTable layers(&database);
        layers.SetTableName(QStringLiteral("ICVTRANS"));
        layers.Open();
        // Dated 1, 2 and 3 January in this order, so by date the quantities read 5, 1, 3 and by
        // quantity 1, 3, 5. The other fields set here are equal in all three records, which is
        // what lets a unique key fail later.
        const double quantities[] = { 5, 1, 3 };
        for (int i = 0; i < 3; ++i) {
            layers.Append();
            layers.FieldByName(QStringLiteral("itemcode")).SetValue(QStringLiteral("PIPE"));
            layers.FieldByName(QStringLiteral("location")).SetValue(QStringLiteral("MAIN"));
            layers.FieldByName(QStringLiteral("trantype")).SetValue(1);
            layers.FieldByName(QStringLiteral("trandate")).SetValue(QDate(2026, 1, 1 + i));
            layers.FieldByName(QStringLiteral("id")).SetValue(7);
            layers.FieldByName(QStringLiteral("currqty")).SetValue(quantities[i]);
            layers.Post();
        }
    }

    // Opens the store afresh on each call, so it reports the keys as now written and not what a
    // component remembers. ICVTRANS must already be in the dictionary, which SetUp sees to.
    std::vector<std::string> storedKeys()
    {
        db::Store documents(QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
            db::StoreKind::Documents, false, 1000, nullptr);
        return describedStored(db::Dictionary(documents.sql()).find(QStringLiteral("ICVTRANS"))->def.keys);
    }

    // Remaining quantities in the order of the key the cost layers draw by.
    std::vector<double> openLayersByQuantity()
    {
        TtbDatabase database;
        database.SetDirectory(folder);
        TtbTable layers(&database);
        layers.SetTableName(QStringLiteral("ICVTRANS"));
        // The key is chosen by its fields; while no stored key fits them, Open throws
        // EDatabaseError.
        layers.SetIndexFieldNames(QStringLiteral("itemcode;location;trantype;currqty"));
        layers.Open();
        std::vector<double> order;
        for (; !layers.Eof(); layers.Next())
            order.push_back(layers.FieldByName(QStringLiteral("currqty")).AsFloat());
        return order;
    }

    QString folder;
    TableDef earlier;
};

TEST_F(EarlierKeysTest, TheNewKeysAreAddedOnceAndOpenInTheirOrder)
{
    EXPECT_THROW(openLayersByQuantity(), EDatabaseError);
    const auto compiled = describedStored(tables::findDefinition(QStringLiteral("ICVTRANS"))->keys);
    // All layouts are passed although the folder holds only ICVTRANS; files that are not there add
    // nothing to the result.
    EXPECT_EQ(DatabaseFolder::AddMissingKeys(folder, tables::dataFolderLayouts()),
        QStringList({ "ICVTRANS key 2", "ICVTRANS key 3" }));
    EXPECT_EQ(storedKeys(), compiled);
    EXPECT_EQ(DatabaseFolder::AddMissingKeys(folder, tables::dataFolderLayouts()), QStringList());
    EXPECT_EQ(storedKeys(), compiled);
    // The new key covers the records that were there before it: they come back by quantity and not
    // in their order of entry.
    EXPECT_EQ(openLayersByQuantity(), std::vector<double>({ 1, 3, 5 }));
}

// The opening of the company data brings the folder up to date through the
// central module's own connection: the later files and the new keys are
// there, and the module reaches them without a second store file opened.
TEST_F(EarlierKeysTest, TheCompanysModuleBringsItsFolderUpToDateOnItsOwnConnection)
{
    TtbDatabase data;
    data.SetDirectory(folder);
    const quint64 before = db::Store::FilesOpened();
    tables::updateDataFolderLayout(data);
    for (const char* later : { "WOOWED", "SMOWED", "IMPLINES" }) {
        TtbTable file(&data);
        file.SetTableName(QLatin1String(later));
        EXPECT_NO_THROW(file.Open()) << later;
    }
    TtbTable layers(&data);
    layers.SetTableName(QStringLiteral("ICVTRANS"));
    layers.SetIndexFieldNames(QStringLiteral("itemcode;location;trantype;currqty"));
    layers.Open();
    EXPECT_EQ(layers.FieldByName(QStringLiteral("currqty")).AsFloat(), 1);
    // The update and the four tables opened since may together open one store file. This has to be
    // read before storedKeys() runs, because that opens a Store of its own.
    EXPECT_EQ(db::Store::FilesOpened() - before, 1U);
    EXPECT_EQ(storedKeys(), describedStored(tables::findDefinition(QStringLiteral("ICVTRANS"))->keys));
    // The second argument lists files to create, the third the layouts whose keys are completed;
    // with both already in place the result is empty.
    EXPECT_EQ(DatabaseFolder::UpdateLayout(data, { tables::findDefinition(QStringLiteral("WOOWED")) },
                  tables::dataFolderLayouts()),
        QStringList());
}

// A unique key the stored records break is refused by name, and no key of
// the call stays half added: for the folder alone and through a component,
// whose dictionary forgets the key with the rollback.
TEST_F(EarlierKeysTest, AUniqueKeyTheRecordsBreakIsRefused)
{
    TableDef unique = *tables::findDefinition(QStringLiteral("ICVTRANS"));
    // The last key is key 3, in which the three records are alike. The definition is a copy, so
    // the compiled one stays as it was.
    unique.keys.back().unique = true;
    const auto before = storedKeys();
    TtbDatabase data;
    data.SetDirectory(folder);
    // Both ways run on the same folder one after the other, so the second also depends on the
    // first leaving nothing behind.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "folder", [&] { DatabaseFolder::AddMissingKeys(folder, { &unique }); } },
        { "component", [&] { DatabaseFolder::UpdateLayout(data, {}, { &unique }); } },
    };
    for (const auto& [way, addKeys] : ways) {
        try {
            addKeys();
            ADD_FAILURE() << way << ": a unique key was added over duplicate records";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::DuplicateKey) << way;
            EXPECT_TRUE(e.message().contains(QStringLiteral("ICVTRANS"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("key 3"))) << e.what();
        }
        EXPECT_EQ(storedKeys(), before) << way;
    }
    // Checked through the same component that made the second try. The records differ in currqty,
    // so this key could have been added by itself; it has to go because key 3 of the same call
    // failed.
    TtbTable layers(&data);
    layers.SetTableName(QStringLiteral("ICVTRANS"));
    layers.SetIndexFieldNames(QStringLiteral("itemcode;location;trantype;currqty"));
    EXPECT_THROW(layers.Open(), EDatabaseError);
}

}

// Folders, their dictionary and the three table-name forms; damaged and
// foreign files.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Table.h"
#include "platform/db/TableDefRegistry.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

using namespace dbtest;

namespace {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is shared by the whole process and one test below replaces its lookup, so
        // each test starts by installing the standard one.
        installDefinitions();
        folder = makeFolder();
        database.SetDirectory(folder);
    }

    // Opens the name with a table of its own and turns the outcome into a number: the error's
    // status, or 0 when the open succeeded. Exceptions other than EDatabaseError pass through to
    // the test.
    int openStatus(const QString& tableName)
    {
        TtbTable table(&database);
        table.SetTableName(tableName);
        try {
            table.Open();
        } catch (const EDatabaseError& e) {
            return e.status();
        }
        return 0;
    }

    QString folder;
    TtbDatabase database;
};

TEST_F(DataFolderTest, FileExistsIsAnsweredByTheDictionary)
{
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("orders.dat")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("LINES")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("File.ddf")));
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("USERCURR.DAT")));
    EXPECT_FALSE(DatabaseFolder::FileExists(folder, QStringLiteral("NOPE.DAT")));
    // A folder without a dictionary does not even have FILE.DDF, while the filled folder above
    // answers true for it.
    EXPECT_FALSE(DatabaseFolder::FileExists(testsupport::freshDir(), QStringLiteral("FILE.DDF")));
    // The names come in the order makeFolder created the files, and the dictionary does not list
    // itself.
    EXPECT_EQ(DatabaseFolder::FileNames(folder), QStringList({ "ORDERS", "LINES", "NOTES", "USERCURR" }));
}

TEST_F(DataFolderTest, FileDdfListsNamesAndLocations)
{
    // The installed lookup returns null for this name, so the dictionary must open without a
    // registered definition.
    TtbTable ddf(&database);
    ddf.SetTableName(QStringLiteral("FILE.DDF"));
    ddf.Open();
    QStringList rows;
    // There is no First call: Open itself has to leave the cursor on the first record.
    for (; !ddf.Eof(); ddf.Next())
        rows << ddf.FieldByName(QStringLiteral("Xf$Name")).AsString() + QLatin1Char('=')
                + ddf.FieldByName(QStringLiteral("xf$loc")).AsString();
    EXPECT_EQ(rows,
        QStringList({ "ORDERS=ORDERS.DAT", "LINES=LINES.DAT", "NOTES=NOTES.DAT", "USERCURR=USERCURR.DAT" }));
    // The dictionary can be read through a table but not changed, so even entering edit mode
    // throws.
    EXPECT_FALSE(ddf.CanModify());
    EXPECT_THROW(ddf.Edit(), EDatabaseError);
}

TEST_F(DataFolderTest, TheThreeTableNameFormsOpenTheSameFile)
{
    TtbTable writer(&database);
    writer.SetTableName(QStringLiteral("orders"));
    writer.Open();
    writer.Append();
    writer.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P1"));
    writer.Post();

    // The same file once more as a full path, with backslashes and mixed case, to show that
    // neither the separator nor the case matters.
    const QString mixedPath = QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + QStringLiteral("\\Orders.Dat;RES:ORDERS");
    for (const QString& name :
        { QStringLiteral("Orders"), QStringLiteral("ORDERS.DAT"), QStringLiteral("orders.DAT;RES:ORDERS"),
            QString(folder + QStringLiteral("/ORDERS.DAT;res:orders")), mixedPath }) {
        SCOPED_TRACE(name.toStdString());
        TtbTable table(&database);
        table.SetTableName(name);
        table.Open();
        // Only the file the writer posted to holds P1, so reading it back proves that the name led
        // there and not to another, empty file.
        EXPECT_EQ(table.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P1"));
    }
}

TEST_F(DataFolderTest, BadNamesAndFilesFailWithTheirStatus)
{
    EXPECT_EQ(openStatus(QStringLiteral("NOSUCH")), BtrieveStatus::FileNotFound);
    // The file exists here, but the definition after RES: does not, and that gives the same status
    // as a missing file.
    EXPECT_EQ(openStatus(QStringLiteral("ORDERS.DAT;RES:NOSUCHDEF")), BtrieveStatus::FileNotFound);
    // LINES names fields such as polineno that the ORDERS file does not store, so the definition
    // is refused for this file.
    EXPECT_EQ(openStatus(QStringLiteral("ORDERS.DAT;RES:LINES")), BtrieveStatus::NotAValidFile);
    EXPECT_EQ(openStatus(QStringLiteral("ORDERS;Bogus:1")), BtrieveStatus::InvalidOperation);
    EXPECT_EQ(openStatus(QStringLiteral("/no/such/folder/X.DAT;RES:ORDERS")), BtrieveStatus::FileNotFound);

    const QString damaged = testsupport::freshDir(QStringLiteral("damaged"));
    QFile file(QDir(damaged).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Puts 4096 bytes that are no SQLite header under the store's name. The file is closed before
    // the checks so that the bytes have reached it.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(DatabaseFolder::FileExists(damaged, QStringLiteral("ORDERS")), EDatabaseError);
    TtbDatabase other;
    other.SetDirectory(damaged);
    TtbTable table(&other);
    table.SetTableName(QStringLiteral("ORDERS"));
    try {
        table.Open();
        FAIL() << "a damaged store opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::NotAValidFile);
    }
}

// A definition may name the file's fields in any order and case, or some
// of them; every field it names must be stored with its class.
TEST_F(DataFolderTest, ADefinitionAgreesWithItsFileByNameAndClassInAnyOrder)
{
    // Copies orders() but keeps just the named fields, in the order and spelling given. Each name
    // must match a field of orders(), since the result of findField is dereferenced at once. The
    // keys are kept, so the list has to include ponumber, supplier and qty.
    const auto fieldsNamed = [](const QStringList& names) {
        TableDef def = orders();
        def.fields.clear();
        for (const QString& name : names) {
            FieldDef f = *orders().findField(name);
            f.name = name;
            def.fields.push_back(f);
        }
        return def;
    };
    struct Case {
        const char* name;
        TableDef def;
        int status;
    };
    // The reversed fields keep their old numbers and offsets, so position cannot match them to the
    // file; the name has to.
    TableDef reversed = orders();
    std::reverse(reversed.fields.begin(), reversed.fields.end());
    TableDef otherClass = orders();
    // The file stores note as a memo, and this definition claims a two-byte integer under the same
    // name.
    otherClass.fields.back() = field("note", LogicalType::SmallInt, BtrieveType::Integer, 2, 2);
    TableDef unknownField = orders();
    unknownField.fields.push_back(field("nosuch", LogicalType::String, BtrieveType::String, 4, 4));
    std::vector<Case> cases = {
        { "INORDER", fieldsNamed({ "PONUMBER", "Supplier", "qty" }), 0 },
        { "OUTOFORDER", fieldsNamed({ "qty", "ponumber", "SUPPLIER", "amount" }), 0 },
        { "REVERSED", reversed, 0 },
        { "OTHERCLASS", otherClass, BtrieveStatus::NotAValidFile },
        { "UNKNOWNFIELD", unknownField, BtrieveStatus::NotAValidFile },
    };
    // The lookup below finds a case by its definition's name, so the names must be set before the
    // first open.
    for (Case& c : cases)
        c.def.name = QString::fromLatin1(c.name);
    // The lookup refers to the local vector and returns pointers into it, so cases must not grow
    // or go away while it is installed.
    TableDefRegistry::install([&cases](const QString& name) -> const TableDef* {
        for (const Case& c : cases)
            if (c.def.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c.def;
        return nullptr;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openStatus(QStringLiteral("ORDERS.DAT;RES:") + c.def.name), c.status);
    }
    // Drops the lookup that refers to cases before the vector is destroyed. The checks in the loop
    // are EXPECTs, which do not leave the function, so a failed one still gets here.
    installDefinitions();
}

TEST_F(DataFolderTest, AForeignSqliteFileIsRefused)
{
    const QString foreign = testsupport::freshDir(QStringLiteral("foreign"));
    sqlite3* handle = nullptr;
    sqlite3_open(
        QDir(foreign).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)).toUtf8().constData(), &handle);
    // SQLite does not write a new file until something is stored in it. Creating a table makes
    // this a valid database that merely lacks the store's own structure, unlike the damaged file
    // above.
    sqlite3_exec(handle, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    try {
        DatabaseFolder::FileExists(foreign, QStringLiteral("T"));
        FAIL() << "a foreign store was read";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::NotAValidFile);
    }
}

TEST_F(DataFolderTest, CreatingAFileTwiceOrFromABadDefinitionFails)
{
    // makeFolder has already created ORDERS, so a second creation must throw.
    EXPECT_THROW(DatabaseFolder::CreateFile(folder, orders()), EDatabaseError);
    TableDef bad = notes();
    bad.name = QStringLiteral("BAD");
    bad.fileName = QStringLiteral("BAD.DAT");
    bad.keys = { key(0, true, { "nofield" }) };
    try {
        DatabaseFolder::CreateFile(folder, bad);
        FAIL() << "a key on an unknown field was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::InvalidKeyNumber);
    }
    // The failed creation must leave no entry behind, or the dictionary would name a file that
    // cannot be used.
    EXPECT_FALSE(DatabaseFolder::FileExists(folder, QStringLiteral("BAD.DAT")));
}

TEST_F(DataFolderTest, CreateMissingFilesAddsTheMissingOnesOrNone)
{
    const QString fresh = testsupport::freshDir(QStringLiteral("fresh"));
    DatabaseFolder::CreateFile(fresh, orders());
    const std::vector<const TableDef*> sound { &orders(), &lines(), &userCurr() };
    // Only ORDERS exists at this point. The result names just the files added, in the order of the
    // list, so the same call made again returns nothing.
    EXPECT_EQ(DatabaseFolder::CreateMissingFiles(fresh, sound), QStringList({ "LINES", "USERCURR" }));
    EXPECT_EQ(DatabaseFolder::CreateMissingFiles(fresh, sound), QStringList());

    TableDef bad = notes();
    bad.keys.push_back(key(1, false, { QStringLiteral("nosuchfield") }));
    const QString other = testsupport::freshDir(QStringLiteral("other"));
    // The faulty definition comes last, after two that could be created. The empty list below
    // shows that those two were undone or never made.
    EXPECT_THROW(DatabaseFolder::CreateMissingFiles(other, { &orders(), &userCurr(), &bad }), EDatabaseError);
    EXPECT_EQ(DatabaseFolder::FileNames(other), QStringList());
}

TEST_F(DataFolderTest, CreateTableMakesTheFileOfItsDefinition)
{
    const QString empty = testsupport::freshDir(QStringLiteral("empty"));
    TtbDatabase other;
    other.SetDirectory(empty);
    TtbTable table(&other);
    // The part before the semicolon names the file and RES: names the layout, so the file need not
    // be called after its definition.
    table.SetTableName(QStringLiteral("PODetail.DAT;RES:LINES"));
    EXPECT_FALSE(DatabaseFolder::FileExists(empty, QStringLiteral("PODETAIL.DAT")));
    table.CreateTable();
    EXPECT_TRUE(table.Exists());
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
    // An index name is put together from the key's number and its segments joined by a plus sign,
    // here key 0 of LINES.
    EXPECT_EQ(table.GetIndexNames().first(), QStringLiteral(" 0 - ponumber+polineno"));
}

TEST_F(DataFolderTest, WorkstationFilesLiveInTheirOwnStore)
{
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QLatin1String(DatabaseFolder::kWorkstationStore))));
    // A transaction writing the documents never makes a session write wait.
    TtbTable order(&database);
    order.SetTableName(QStringLiteral("ORDERS"));
    order.Open();
    database.StartTransaction();
    order.Append();
    order.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("T1"));
    // The posted record is uncommitted, so from here until the rollback the transaction holds the
    // documents store's write lock.
    order.Post();

    TtbDatabase sessions;
    sessions.SetDirectory(folder);
    // With no waiting allowed, a lock shared with the documents would make the Post below fail at
    // once instead of only slowing the test.
    sessions.SetBusyTimeout(0);
    TtbTable userCurr(&sessions);
    userCurr.SetTableName(QStringLiteral("USERCURR"));
    userCurr.Open();
    userCurr.Append();
    userCurr.FieldByName(QStringLiteral("username")).SetAsString(QStringLiteral("ws1"));
    EXPECT_NO_THROW(userCurr.Post());
    database.Rollback();
    // The rollback undoes the order alone; the session record was written through another
    // connection to another store and stays.
    EXPECT_EQ(userCurr.RecordCount(), 1);
}

TEST_F(DataFolderTest, AliasesNameFoldersThroughTheRegistry)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    TtbDatabase aliased;
    aliased.SetAliasName(QStringLiteral("QZData"));
    EXPECT_EQ(aliased.Directory(), folder);
    TtbTable table(&aliased);
    table.SetTableName(QStringLiteral("ORDERS"));
    EXPECT_NO_THROW(table.Open());

    TtbDatabase unknown;
    // Setting an unknown alias is accepted quietly; the error comes when the database is opened.
    unknown.SetAliasName(QStringLiteral("NoSuchAlias"));
    try {
        unknown.Open();
        FAIL() << "an undefined alias opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::FileNotFound);
    }
}

}

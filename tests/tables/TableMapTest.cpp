/*
 * Checks how a table name is taken apart and how a layout is tied to its place. parseTableName
 * turns the text into a form with its parts, storeOf and dataFolderDefinitions must agree on the
 * store of each layout, and the host functions build names that parseTableName reads back. Tests
 * that look up layouts call InstallTableDefinitions first; those that only parse text do without
 * it.
 */
#include "tables/TableMap.h"

#include <QHash>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tables/TableDefinitions.h"

using tables::Store;
using tables::TableNameForm;

TEST(TableMap, ReadsTheThreeFormsOfTableName)
{
    struct Case {
        QString text;
        TableNameForm form;
        QString logicalName;
        QString file;
        QString definition;
        QString owner;
    };
    // Parts that a form does not use stay empty. The RES and Owner marks are read in any letter
    // case, backslashes in a path become slashes, and the letter case of names is kept. Everything
    // after the owner mark belongs to the owner, so a semicolon in it does not start a new part.
    const Case cases[] = {
        { "poctrl", TableNameForm::Logical, "poctrl", "", "", "" },
        { "PORetRule", TableNameForm::Logical, "PORetRule", "", "", "" },
        { "PODetail.DAT;RES:PODETAIL", TableNameForm::FileAndDefinition, "", "PODetail.DAT", "PODETAIL", "" },
        { "Reqdet.DAT;res:REQDETAIL", TableNameForm::FileAndDefinition, "", "Reqdet.DAT", "REQDETAIL", "" },
        { "C:\\Host\\Co\\PVData\\master_GLM\\GLM_r1.MKD;RES:MASTER_GLM_R1", TableNameForm::PathAndDefinition,
            "", "C:/Host/Co/PVData/master_GLM/GLM_r1.MKD", "MASTER_GLM_R1", "" },
        { "/srv/co/PVData/master_JCM/JCM_r1.MKD;RES:MASTER_JCM_R1;Owner:Se;cret",
            TableNameForm::PathAndDefinition, "", "/srv/co/PVData/master_JCM/JCM_r1.MKD", "MASTER_JCM_R1",
            "Se;cret" },
        { "/srv/co/PVData/master_JCM/JCM_r1.MKD;RES:MASTER_JCM_R1;OWNER:x", TableNameForm::PathAndDefinition,
            "", "/srv/co/PVData/master_JCM/JCM_r1.MKD", "MASTER_JCM_R1", "x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const tables::TableName name = tables::parseTableName(c.text);
        EXPECT_EQ(name.form, c.form);
        EXPECT_EQ(name.logicalName, c.logicalName);
        EXPECT_EQ(name.file, c.file);
        EXPECT_EQ(name.definition, c.definition);
        EXPECT_EQ(name.owner, c.owner);
    }
}

TEST(TableMap, FileNamesDifferingOnlyInCaseAreOneFile)
{
    const tables::TableName mixed = tables::parseTableName("PODetail.DAT;RES:PODETAIL");
    const tables::TableName upper = tables::parseTableName("PODETAIL.DAT;RES:PODETAIL");
    EXPECT_EQ(mixed.fileKey(), upper.fileKey());
    // The key is the file part in capitals. A logical name has no file part, so its key is empty
    // and must not be used to tell two such names apart.
    EXPECT_EQ(mixed.fileKey(), "PODETAIL.DAT");
    EXPECT_NE(tables::parseTableName("POVARDET.DAT;RES:POVARDET").fileKey(), upper.fileKey());
    EXPECT_EQ(tables::parseTableName("poctrl").fileKey(), QString());
}

TEST(TableMap, RejectsMalformedTableNames)
{
    // In order: nothing or only blanks, a missing file, a missing definition, an owner mark
    // without an owner, a file part that is a directory, and logical names holding a path with
    // either kind of slash.
    const char* bad[] = {
        "",
        "   ",
        ";RES:PODETAIL",
        "PODETAIL.DAT;RES:",
        "PODETAIL.DAT;RES:PODETAIL;Owner:",
        "..;RES:PODETAIL",
        "../poctrl",
        "sub\\poctrl",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(tables::parseTableName(QString::fromLatin1(text)), Exception);
    }
}

TEST(TableMap, PlacesEveryLayoutInItsStore)
{
    InstallTableDefinitions();
    EXPECT_EQ(tables::storeOf("POHEADER"), Store::Documents);
    EXPECT_EQ(tables::storeOf("icclassdisc"), Store::Documents);
    EXPECT_EQ(tables::storeOf("userlocks"), Store::Workstation);
    EXPECT_EQ(tables::storeOf("MASTER_GLM_R1"), Store::HostLedger);
    EXPECT_EQ(tables::storeOf("CURRENT_JCT_R1"), Store::HostLedger);
    EXPECT_EQ(tables::storeOf("PARTS"), Store::ServiceManagement);

    // Each store's list holds exactly the layouts placed in it, in name
    // order: no layout is created in two stores or in none.
    QHash<QString, int> listed;
    QStringList documents;
    for (const Store store : { Store::Documents, Store::Workstation, Store::HostLedger, Store::ServiceManagement }) {
        QStringList names;
        for (const TableDef* def : tables::dataFolderDefinitions(store)) {
            names << def->name;
            ++listed[def->name];
            // Ties the two functions together: a list may not hold a layout that storeOf places
            // elsewhere.
            EXPECT_EQ(tables::storeOf(def->name), store) << def->name.toStdString();
        }
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(names, sorted);
        if (store == Store::Documents)
            documents = names;
    }
    for (const TableDef& def : tables::compiledDefinitions()) {
        // Exempt from the count because new data folders do not get this file; its absence from
        // the documents is checked at the end.
        if (def.name == "ICCAT")
            continue;
        // value() gives 0 for a name that was never listed, so a layout left out of every store
        // fails just as one listed twice does.
        EXPECT_EQ(listed.value(def.name), 1) << def.name.toStdString();
        // Users, their rights, locks, sessions and posting flags are written
        // beside documents being posted, so they never share the documents'
        // store; host ledger files are named LEDGER_KIND_Rn and live there.
        if (def.name.startsWith("USER")) {
            EXPECT_EQ(tables::storeOf(def.name), Store::Workstation) << def.name.toStdString();
        }
        if (def.name.contains('_')) {
            EXPECT_EQ(tables::storeOf(def.name), Store::HostLedger) << def.name.toStdString();
        }
    }
    // Checked by name because this layout is known through the dictionary, not through the
    // compiled definitions looped over above.
    EXPECT_TRUE(documents.contains("ICCLASSDISC"));
    EXPECT_TRUE(documents.contains("CONTROL"));
    EXPECT_FALSE(documents.contains("ICCAT")) << "new data folders never hold the old item class file";
}

TEST(TableMap, FindsTheLayoutBehindADataFolderName)
{
    InstallTableDefinitions();
    const TableDef* poctrl = tables::findDataFolderDefinition("poctrl");
    ASSERT_NE(poctrl, nullptr);
    EXPECT_EQ(poctrl->name, "POCTRL");
    // Found here although the record manager's own lookup does not know it, so this function
    // covers more than TableDefRegistry::find.
    const TableDef* discounts = tables::findDataFolderDefinition("icclassdisc");
    ASSERT_NE(discounts, nullptr);
    EXPECT_EQ(discounts->fileName, "ICCLASSDISC.DAT");
    // ICCAT gives null just as an unknown name does, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(tables::findDataFolderDefinition("iccat"), nullptr);
    EXPECT_EQ(tables::findDataFolderDefinition("nosuch"), nullptr);
}

TEST(TableMap, BuildsHostTableNamesBelowTheLedgerFolder)
{
    InstallTableDefinitions();
    if (!tables::findDefinition("STANDARD_EQS_R14"))
        GTEST_SKIP() << "the host ledger definitions are not compiled in yet";
    // The definition name is split at its underscores: STANDARD and EQS make the folder
    // Standard_EQS, EQS and R14 the file EQS_r14.MKD. A slash at the end of the root is not
    // doubled.
    EXPECT_EQ(
        tables::hostFilePath("/srv/co/", "STANDARD_EQS_R14"), "/srv/co/PVData/Standard_EQS/EQS_r14.MKD");
    // The definition may be given in any letter case; the name built from it carries it in
    // capitals.
    EXPECT_EQ(tables::hostTableName("/srv/co", "standard_eqs_r14"),
        "/srv/co/PVData/Standard_EQS/EQS_r14.MKD;RES:STANDARD_EQS_R14");
    EXPECT_EQ(tables::hostTableName("/srv/co", "STANDARD_EQS_R14", "owner"),
        "/srv/co/PVData/Standard_EQS/EQS_r14.MKD;RES:STANDARD_EQS_R14;Owner:owner");
    const tables::TableName parsed
        = tables::parseTableName(tables::hostTableName("/srv/co", "STANDARD_EQS_R14", "o"));
    EXPECT_EQ(parsed.form, TableNameForm::PathAndDefinition);
    EXPECT_EQ(parsed.definition, "STANDARD_EQS_R14");
    EXPECT_EQ(parsed.owner, "o");
}

TEST(TableMap, RefusesHostPathsForOwnOrUnknownLayouts)
{
    InstallTableDefinitions();
    EXPECT_THROW(tables::hostFilePath("/srv/co", "POCTRL"), Exception);
    // The name has the shape of a host ledger layout, but shape alone is not enough: without a
    // definition there is no path.
    EXPECT_THROW(tables::hostFilePath("/srv/co", "NOSUCH_R1"), Exception);
}

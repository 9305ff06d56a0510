// Another user who can write the company's PVData folder replaces one of the
// folders of stores there (the data folder, a host ledger's folder) by a
// link to a folder of the user running the program: another company's data
// folder that only this user can enter. He does it before the program opens
// its folders, after that but before a database component opened the
// stores, or after the component opened them. A folder the program opened
// keeps every write (the store and its journal, the workstation store
// opened later, the lock files); a link met where a folder is opened is
// refused by name; the other folder stays byte for byte as it was.

#include <optional>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

using namespace dbtest;

namespace {

// Every entry below folder (links not followed), each with a digest of its
// content, one a line.
std::string contentsOf(const QString& folder)
{
    QStringList entries;
    QDirIterator found(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        QFile file(path);
        const QByteArray content
            = found.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        entries << QDir(folder).relativeFilePath(path) + QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
    }
    entries.sort();
    return entries.join(QLatin1Char('\n')).toStdString();
}

void makeStores(const QString& folder)
{
    for (const TableDef* def : { &orders(), &userCurr() })
        DatabaseFolder::CreateFile(folder, *def);
}

// The order and the workstation record written, read afresh from folder.
bool holdsTheWrites(const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable orders(&database);
    orders.SetTableName(QStringLiteral("ORDERS"));
    orders.Open();
    TtbTable users(&database);
    users.SetTableName(QStringLiteral("USERCURR"));
    users.Open();
    return orders.FindKey({ QStringLiteral("SWAPPED") }) && users.RecordCount() == 1;
}

TEST(StoreFolders, AFolderOfStoresSwappedForALinkMovesNoWrite)
{
    installDefinitions();
    enum class Swap { BeforeTheStart, AfterTheStart, AfterTheStoresOpened };
    struct Case {
        const char* folder;
        // Opened at the start with the company folder, as the data folder is.
        bool openedAtTheStart;
    };
    const Case cases[] = {
        { "PVData/Qzdata", true },
        { "PVData/EMData", false },
        { "PVData/SMData", false },
        { "PVData/master_GLM", false },
    };
    for (const Case& c : cases) {
        for (const Swap swap : { Swap::BeforeTheStart, Swap::AfterTheStart, Swap::AfterTheStoresOpened }) {
            SCOPED_TRACE(std::string(c.folder) + ", swap " + std::to_string(int(swap)));
            const QString company = testsupport::freshDir(QStringLiteral("swap-company"));
            makeStores(QDir(company).filePath(QLatin1String(c.folder)));
            const QString other = testsupport::freshDir(QStringLiteral("swap-other"));
            makeStores(other);
            const std::string otherBefore = contentsOf(other);
            const QString folder = QDir(company).filePath(QLatin1String(c.folder));
            const QString moved = folder + QStringLiteral(".moved");
            const auto swapNow = [&](Swap now) {
                if (now != swap)
                    return;
                ASSERT_TRUE(QDir().rename(folder, moved));
                ASSERT_TRUE(QFile::link(other, folder));
            };

            QString refusal;
            {
                std::optional<SharedFolder> companyOpened;
                std::optional<SharedFolder> dataOpened;
                TtbDatabase database;
                TtbTable orders(&database);
                TtbTable users(&database);
                try {
                    swapNow(Swap::BeforeTheStart);
                    companyOpened.emplace(company);
                    if (c.openedAtTheStart)
                        dataOpened.emplace(folder);
                    swapNow(Swap::AfterTheStart);
                    database.SetDirectory(folder);
                    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("ORDERS.DAT")));
                    orders.SetTableName(QStringLiteral("ORDERS"));
                    orders.Open();
                    swapNow(Swap::AfterTheStoresOpened);
                    // The workstation store is opened after the swap.
                    users.SetTableName(QStringLiteral("USERCURR"));
                    users.Open();
                    TransactionGuard guard(database);
                    orders.Append();
                    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("SWAPPED"));
                    orders.Post();
                    users.Append();
                    users.FieldByName(QStringLiteral("username")).SetAsString(QStringLiteral("ANN"));
                    users.Post();
                    guard.Commit();
                    orders.Edit();
                    orders.Cancel();
                } catch (const Exception& error) {
                    refusal = error.message();
                }
            }

            EXPECT_EQ(contentsOf(other), otherBefore);
            const bool refused
                = swap == Swap::BeforeTheStart || (swap == Swap::AfterTheStart && !c.openedAtTheStart);
            if (refused) {
                EXPECT_TRUE(refusal.contains(LinkRefusal())) << refusal.toStdString();
                EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(folder))) << refusal.toStdString();
            } else {
                EXPECT_EQ(refusal, QString());
                EXPECT_TRUE(holdsTheWrites(
                    swap == Swap::AfterTheStart || swap == Swap::AfterTheStoresOpened ? moved : folder));
            }
        }
    }
}

}

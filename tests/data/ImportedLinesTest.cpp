// The record of the lines an import run took: what a later run (after a kill)
// finds as taken, and the form the rows keep it in.

#include "data/ImportedLines.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "platform/db/Database.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// A line as a row keeps it: the first 16 hex digits of the SHA-256 of its
// case folding in UTF-8, so that rows written by any version read alike.
QString storedForm(const QString& line)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(line.toCaseFolded().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

TEST(ImportedLinesTest, ALaterRunFindsEachLineTakenInAnyCaseAndTheRowsKeepTheirForm)
{
    const QString folder = testsupport::freshDir(QStringLiteral("imported-lines"));
    datafixture::CreateEmptyDataFolder(folder);
    TtbDatabase database;
    database.SetDirectory(folder);
    const QString file = folder + QStringLiteral("/orders.xml");
    const struct {
        const char* description;
        QString line;
        QString otherCase;
    } cases[] = {
        { "letters of ASCII", QStringLiteral("<order><Hsupplier>ACME</Hsupplier></order>"),
            QStringLiteral("<ORDER><hsupplier>acme</hsupplier></ORDER>") },
        { "the characters either side of A to Z stay", QStringLiteral("@AZ[`az{\x7f"),
            QStringLiteral("@az[`AZ{\x7f") },
        { "letters beyond ASCII", QStringLiteral("Straße MÜLLER Ǆ"), QStringLiteral("straße müller ǆ") },
    };
    QStringList lines;
    for (const auto& c : cases)
        lines << c.line;
    {
        ImportedLines taken(database, file);
        TransactionGuard transaction(database);
        taken.Record(QStringLiteral("run"), lines);
        transaction.Commit();
    }
    const ImportedLines rerun(database, file);
    QString stored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_TRUE(rerun.Taken(c.line));
        EXPECT_TRUE(rerun.Taken(c.otherCase));
        stored += storedForm(c.line);
    }
    EXPECT_FALSE(rerun.Taken(QStringLiteral("<order><Hsupplier>ACME2</Hsupplier></order>")));
    EXPECT_EQ(datafixture::FirstValue(folder, QStringLiteral("implines"), QStringLiteral("lines")).toString(), stored);
}

}

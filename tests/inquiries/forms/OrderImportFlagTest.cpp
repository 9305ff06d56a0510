#include "inquiries/forms/OrderImportControls.h"

#include <functional>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// One kind of order import: its file of one order of two lines, and its run
// on that file (checked, then after `checked` written), as its dialog runs
// it while holding the order-import flag.
struct OrderImportKind {
    const char* name;
    const char* fileName;
    QByteArray content;
    std::function<void(const QString& path, const std::function<void()>& checked)> run;
};

// Checks the file, lets `checked` run, then writes its one order.
template <typename Import>
void checkAndWrite(Import& import, const QString& path, const std::function<void()>& checked)
{
    import.Check(path);
    checked();
    if (import.Write().size() != 1)
        throw Exception(QStringLiteral("the order was not written"));
}

const OrderImportKind kKinds[] = {
    { "CSV", "orders.txt",
        "C,TWICE,0,Twice,ACME,02/03/2026\r\nCI,TWICE,,First,,,text,,,,,,,10,2.5,EA,0\r\n"
        "CI,TWICE,,Second,,,text,,,,,,,4,3,EA,0\r\n",
        [](const QString& path, const std::function<void()>& checked) {
            CsvOrderImport import(*QZDM);
            checkAndWrite(import, path, checked);
        } },
    { "XML", "orders.xml",
        "<QzExport><order><Hsupplier>ACME</Hsupplier><Hpodesc>Twice</Hpodesc>"
        "<orderdetail><Ddescription>First</Ddescription><Dorigqtyordered>10</Dorigqtyordered>"
        "<Dunitrate>2.5</Dunitrate></orderdetail><orderdetail><Ddescription>Second</Ddescription>"
        "<Dorigqtyordered>4</Dorigqtyordered><Dunitrate>3</Dunitrate></orderdetail></order></QzExport>",
        [](const QString& path, const std::function<void()>& checked) {
            XmlOrderImport import(*QZDM);
            checkAndWrite(import, path, checked);
            import.RemoveWrittenOrders();
        } },
};

class OrderImportFlag : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFormat = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    }
    void TearDown() override { FormatSettings::SetShortDateFormat(savedFormat); }

    OrderEntryCompany company;
    QTemporaryDir folder;
    QString savedFormat;
};

// Two workstations importing the same file: the one that holds the order
// import flag, paused between checking the file and writing it, makes the
// other one's import refuse with the flag's message, and the order is
// written once, its line ids drawn once.
TEST_F(OrderImportFlag, ASecondProcessImportingTheSameFileIsRefused)
{
    for (const OrderImportKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QString path = folder.filePath(QLatin1String(kind.fileName));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kind.content);
        file.close();
        const int orders = importtest::RowCount("poheader");
        const int lines = importtest::RowCount("podetail");
        const qint64 counter = importtest::NextOrderLineCounter();
        std::string refusal;
        const int status = testsupport::statusOfPausedChild(
            [&](const std::function<void()>& pause) {
                const HeldOrderImportFlag flag(true);
                kind.run(path, pause);
            },
            [&] {
                refusal = testsupport::refusalOf([&] {
                    const HeldOrderImportFlag flag(true);
                    kind.run(path, [] {});
                });
            });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_EQ(refusal, PostingFlagRefusal(PostingFlag::ImportOrders).toStdString());
        EXPECT_EQ(importtest::RowCount("poheader"), orders + 1);
        EXPECT_EQ(importtest::RowCount("podetail"), lines + 2);
        EXPECT_EQ(importtest::NextOrderLineCounter(), counter + 2);
        EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    }
}

}

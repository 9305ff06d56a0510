// The host send offered to the CSV order import: the JCCommit.TXT that Send
// Orders to Job Cost writes for the README's order is refused at "..." and
// at "&Import" as a host send, nothing is written and the file stays.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/HostSendFile.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(HostSendImport, TheOrdersSendIsRefusedAsAHostSend)
{
    OrderEntryCompany company;
    sendfixture::appendReadmeOrder(QStringLiteral("1001"), 9001);
    CommitmentFileSettings settings;
    settings.dateFormat = sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder));
    settings.now = QDateTime::currentDateTime();
    const OrderSendResult sent = OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, settings);
    ASSERT_EQ(sent.lines.size(), 5) << sent.lines.join(u'\n').toStdString();
    QTemporaryDir folder;
    ImportFiles::Save(folder.path(), QStringLiteral("JCCommit.TXT"), sent.lines);
    const QString path = folder.filePath(QStringLiteral("JCCommit.TXT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();

    const QString refusal = HostSendRefusal(sent.lines, path);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("JCCommit.TXT is a host send"))) << refusal.toStdString();
    EXPECT_EQ(CsvOrderFileRefusal(path), refusal);
    const int orders = importtest::RowCount("poheader");
    CsvOrderImport import(*QZDM);
    EXPECT_EQ(QString::fromStdString(testsupport::refusalOf([&] { import.Check(path); })), refusal);
    EXPECT_EQ(import.AcceptedOrders(), 0);
    EXPECT_EQ(importtest::RowCount("poheader"), orders);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);

    // Change orders are sent records only: a file of them is a send too.
    EXPECT_EQ(HostSendRefusal({ QStringLiteral("CCO,\"1001\",1,\"Extra\",0,03/09/2026,,,1,\"\",") }, path), refusal);
    // The order files of the import are not.
    EXPECT_EQ(HostSendRefusal({ QStringLiteral("C,,0,Imported order,ACME,"),
                                  QStringLiteral("CI,,,Anchors,,,1/2 in,,,,,,,10,2.5,EA,0") },
                  path),
        QString());
}

}

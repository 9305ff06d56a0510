/*
 * Checks that a company control file survives a save and a load, that folders and user rights are
 * worked out from its contents, and that bad content is refused with a message that helps to find
 * it. Valid content comes from SampleCompany or is built in memory, while damaged content goes to
 * disk as raw text, because save would not produce it. The tests work in folders from
 * testsupport::freshDir and pass no state to one another.
 */
#include "host/HostCompanyFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "host/HostCredential.h"
#include "host/sample/SampleCompany.h"
#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// Returns void because the ASSERT macros can only leave a function without a result. The file
// closes when the helper returns, so the text is on disk before the caller loads it.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(HostCompanyFileTest, SampleCompanyFileReadsBackAsWritten)
{
    const QString folder = testsupport::freshDir();
    SampleCompanyOptions options;
    options.demoCredential = QStringLiteral("demo-pass");
    const HostCompanyFile written = SampleCompany::companyFile(options);
    written.save(folder);

    // Loading into a second object makes the checks depend on what reached the disk, not on what
    // the first object still holds in memory.
    const HostCompanyFile read = HostCompanyFile::load(folder);
    EXPECT_EQ(read.company.name, written.company.name);
    EXPECT_EQ(read.company.zip, QStringLiteral("97477-1203"));
    EXPECT_EQ(read.files, written.files);
    // An ASSERT, since the lines after it dereference the item and a null pointer must end the
    // test here.
    ASSERT_NE(read.sectionItem(16, 1), nullptr);
    EXPECT_EQ(read.sectionItem(16, 1)->length, 2);
    EXPECT_EQ(read.sectionItem(16, 1)->separator, QStringLiteral("-"));
    EXPECT_TRUE(read.sectionItem(16, 0)->upperCase);
    EXPECT_EQ(read.sectionItem(16, 3)->length, 0);
    EXPECT_EQ(read.sectionItem(21, 0)->text, QStringLiteral("Change Order"));
    EXPECT_TRUE(read.securityEnabled);

    const HostUser* demo = read.findUser(QStringLiteral("demo"));
    ASSERT_NE(demo, nullptr);
    // The stored form is salted, so it can only be checked through verify, not by comparing it
    // with a new hash.
    EXPECT_TRUE(HostCredential::verify(QStringLiteral("demo-pass"), demo->credentialHash));
    EXPECT_TRUE(HostCompanyFile::userMayUse(*demo, QStringLiteral("ap"), 4100));
    const HostUser* viewer = read.findUser(QStringLiteral("VIEWER"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(HostCompanyFile::userMayUse(*viewer, QStringLiteral("AP"), 4100));

    QFile raw(HostCompanyFile::filePath(folder));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Searches the raw bytes, because the credential may not appear in plain form in any part of
    // the file.
    EXPECT_FALSE(raw.readAll().contains("demo-pass"));
}

TEST(HostCompanyFileTest, FolderOfAFileKind)
{
    const QString company = testsupport::freshDir();
    HostCompanyFile file;
    // A dot stands for the company folder itself.
    file.files[QStringLiteral("JCM")] = QStringLiteral(".");
    // A relative Windows path: the backslashes become slashes, the last one is dropped and the
    // rest is put after the company folder, giving company/PVData/SMData.
    file.files[QStringLiteral("SMD")] = QStringLiteral("PVData\\SMData\\");
    // An absolute path is used as it stands, without the company folder in front.
    file.files[QStringLiteral("GLM")] = QStringLiteral("/srv/ledgers/gl");
    // Blanks alone count as no folder, with the same result as a kind that has no entry, such as
    // ABM below.
    file.files[QStringLiteral("TXT")] = QStringLiteral("  ");

    // Asked for in lower case although the entry is JCM, so the kind must be found whatever its
    // case.
    EXPECT_EQ(file.fileFolder(QStringLiteral("jcm"), company), QDir::cleanPath(company));
    EXPECT_EQ(file.fileFolder(QStringLiteral("SMD"), company), company + QStringLiteral("/PVData/SMData"));
    EXPECT_EQ(file.fileFolder(QStringLiteral("GLM"), company), QStringLiteral("/srv/ledgers/gl"));
    EXPECT_EQ(file.fileFolder(QStringLiteral("TXT"), company), std::nullopt);
    EXPECT_EQ(file.fileFolder(QStringLiteral("ABM"), company), std::nullopt);
}

TEST(HostCompanyFileTest, MissingOrDamagedFilesAreRefusedByName)
{
    const QString empty = testsupport::freshDir();
    EXPECT_THROW(HostCompanyFile::load(empty), Exception);

    // Each content breaks one rule. An item has seven parts between bars, so Job|0|0 with three is
    // refused, while the row with Item9 has all seven and fails on its number alone.
    const struct {
        const char* content;
        const char* complaint;
    } cases[] = {
        { "[Company]\nPeriods=twelve\n", "[Company] Periods is not a number" },
        { "[Section 16]\nItem0=Job|0|0\n", "does not have seven parts" },
        { "[Section 16]\nItem9=Job|0|0||0|1|10\n", "is not an item 0 to 5" },
        { "[Section x]\nItem0=Job|0|0||0|1|10\n", "is not a section number" },
        { "[Section 16]\nItem1=Year|1|2|-+|1|0|0\n", "is not understood" },
        { "[User DEMO]\nAP=4100,abc\n", "lists an option that is not a number" },
    };
    for (const auto& c : cases) {
        const QString folder = testsupport::freshDir();
        // The name is written in lower case here, and the message must repeat it in that spelling.
        writeText(folder + QStringLiteral("/kq.ctl"), c.content);
        try {
            HostCompanyFile::load(folder);
            // Reached only if load accepted the damaged content; the failure is recorded and the
            // next case still runs.
            ADD_FAILURE() << c.content;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.complaint))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("kq.ctl"))) << e.message().toStdString();
        }
    }
}

TEST(HostCompanyFileTest, TextsThatCannotBeStoredAreRefused)
{
    HostCompanyFile file;
    // The bar separates the parts of an item, so this text would be read back as one part too
    // many.
    file.sections[16][0].text = QStringLiteral("Job|Work");
    EXPECT_THROW(file.save(testsupport::freshDir()), Exception);
    // A user's name stands in a section heading such as [User DEMO], which the bracket would close
    // too early.
    EXPECT_THROW(file.addUser(QStringLiteral("A]B")), Exception);
    file.addUser(QStringLiteral("ALICE"));
    // Names that differ only in case count as the same user.
    EXPECT_THROW(file.addUser(QStringLiteral("alice")), Exception);
}

}

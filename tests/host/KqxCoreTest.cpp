// The host core library as the system meets it: libkqxcore.so loaded by path,
// its five functions resolved by name and called on the sample company.

#include <QByteArray>
#include <QLibrary>

#include <cstring>

#include <gtest/gtest.h>

#include "host/kqxcore/kqxcore.h"
#include "host/sample/SampleCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// Loads the library once for the suite, keeps its five functions in static pointers and drives
// them against companies saved to fresh folders. The library remembers the company opened by the
// last successful initialize, so the other calls name no company and a test opens its own before
// using them. Record calls fill a caller's buffer of fixed size, which the tests read back by byte
// offset through text() and int16(). Buffers start out full of 'x', so bytes the library leaves
// unwritten show up.
class KqxCoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = new QLibrary(QStringLiteral(KQXCORE_PATH));
        ASSERT_TRUE(library->load()) << library->errorString().toStdString();
        // The casts are unchecked: each function type must match the exported signature, since the
        // test below for null pointers catches a missing name but not a wrong parameter list.
        initialize = reinterpret_cast<kqx_ad_initialize_fn>(library->resolve("kqx_ad_initialize"));
        controlDef
            = reinterpret_cast<kqx_ad_get_xc_control_def_fn>(library->resolve("kqx_ad_get_xc_control_def"));
        fileDef = reinterpret_cast<kqx_ad_get_xc_file_def_fn>(library->resolve("kqx_ad_get_xc_file_def"));
        sectionDef
            = reinterpret_cast<kqx_ad_get_xc_section_def_fn>(library->resolve("kqx_ad_get_xc_section_def"));
        optionAllowed
            = reinterpret_cast<kqx_ad_xs_option_allowed_fn>(library->resolve("kqx_ad_xs_option_allowed"));
        ASSERT_TRUE(initialize && controlDef && fileDef && sectionDef && optionAllowed);
    }

    static void TearDownTestSuite()
    {
        // Deleting a QLibrary does not unload it, so the unload is explicit. The function pointers
        // dangle from here on and must not be called again.
        library->unload();
        delete library;
        library = nullptr;
    }

    // A sample company in a fresh folder; credentials "demo-pass" and "viewer-pass".
    static QString sampleCompany(bool security = true)
    {
        const QString folder = testsupport::freshDir(QStringLiteral("company"));
        SampleCompanyOptions options;
        options.demoCredential = QStringLiteral("demo-pass");
        options.viewerCredential = QStringLiteral("viewer-pass");
        options.security = security;
        // Saved before any open(), because initialize is given the folder alone and has to find
        // the company there.
        SampleCompany::companyFile(options).save(folder);
        return folder;
    }

    static int open(const QString& folder, const char* user, const char* credential)
    {
        // The UTF-8 copy of the folder lives until the call returns. A null QString arrives as an
        // empty string, not as a null pointer, so the null cases have to call initialize directly.
        return initialize(folder.toUtf8().constData(), user, credential);
    }

    // Reads up to the first zero byte. A text that fills its field has no zero, and then the whole
    // width is taken: "OR" in a 5-byte field stops at byte 2, while a 16-byte city in 16 bytes is
    // read to its end.
    static QString text(const QByteArray& buffer, int offset, int width)
    {
        const QByteArray field = buffer.mid(offset, width);
        const qsizetype end = field.indexOf('\0');
        return QString::fromUtf8(end < 0 ? field : field.left(end));
    }

    // Low byte first, whatever the machine's own order. Going through quint8 keeps a byte of 0x80
    // or more from being sign-extended before the two are joined; the last cast restores the sign,
    // so 0C 00 gives 12 and FF FF gives -1.
    static int int16(const QByteArray& buffer, int offset)
    {
        return static_cast<qint16>(
            static_cast<quint8>(buffer[offset]) | (static_cast<quint8>(buffer[offset + 1]) << 8));
    }

    // Static because googletest builds a new fixture object for each test, while the suite set-up
    // runs once.
    static inline QLibrary* library = nullptr;
    static inline kqx_ad_initialize_fn initialize = nullptr;
    static inline kqx_ad_get_xc_control_def_fn controlDef = nullptr;
    static inline kqx_ad_get_xc_file_def_fn fileDef = nullptr;
    static inline kqx_ad_get_xc_section_def_fn sectionDef = nullptr;
    static inline kqx_ad_xs_option_allowed_fn optionAllowed = nullptr;
};

TEST_F(KqxCoreTest, InitializeChecksTheUserAndLeavesNoCompanyOpenWhenItFails)
{
    const QString company = sampleCompany();
    EXPECT_EQ(open(company, "DEMO", "demo-pass"), KQX_OK);
    // User names match in either case.
    EXPECT_EQ(open(company, "demo", "demo-pass"), KQX_OK);

    // An unknown user gets the same code as a wrong credential. A folder that holds no company is
    // told apart from an empty path, which counts as a bad argument.
    const struct {
        QString root;
        const char* user;
        const char* credential;
        int expected;
    } failures[] = {
        { company, "DEMO", "wrong", KQX_ACCESS_DENIED },
        { company, "DEMO", "", KQX_ACCESS_DENIED },
        { company, "NOBODY", "demo-pass", KQX_ACCESS_DENIED },
        { company, "", "", KQX_ACCESS_DENIED },
        { testsupport::freshDir(), "DEMO", "demo-pass", KQX_COMPANY_NOT_FOUND },
        { QString(), "DEMO", "demo-pass", KQX_BAD_ARGUMENT },
    };
    for (const auto& f : failures) {
        // A good open comes before each failure, so the checks below show that the failed call
        // closed a company that was open, not merely that none was.
        ASSERT_EQ(open(company, "DEMO", "demo-pass"), KQX_OK);
        EXPECT_EQ(open(f.root, f.user, f.credential), f.expected) << f.user << "/" << f.credential;
        QByteArray buffer(KQX_CONTROL_DEF_SIZE, 'x');
        EXPECT_EQ(controlDef(buffer.data()), KQX_NOT_INITIALISED);
        // A refused call still clears the whole record, so a caller that ignores the code reads
        // blanks instead of old bytes.
        EXPECT_EQ(buffer, QByteArray(KQX_CONTROL_DEF_SIZE, '\0'));
        EXPECT_EQ(optionAllowed("AP", 4100), KQX_NOT_INITIALISED);
    }
    EXPECT_EQ(initialize(nullptr, "DEMO", "demo-pass"), KQX_BAD_ARGUMENT);
    EXPECT_EQ(initialize(company.toUtf8().constData(), "DEMO", nullptr), KQX_BAD_ARGUMENT);
    // The bytes FF and FE occur in no valid UTF-8 text, so this credential cannot be decoded and
    // is an argument error, not a denied login.
    EXPECT_EQ(initialize(company.toUtf8().constData(), "DEMO", "\xff\xfe"), KQX_BAD_ARGUMENT);
}

TEST_F(KqxCoreTest, WithoutSecurityAnyUserMayDoAnything)
{
    const QString company = sampleCompany(false);
    // With security off even an empty user name opens the company, and the option checks then pass
    // for whoever was named.
    EXPECT_EQ(open(company, "", ""), KQX_OK);
    EXPECT_EQ(optionAllowed("AP", 4100), KQX_OK);
    EXPECT_EQ(open(company, "SOMEONE", "anything"), KQX_OK);
    EXPECT_EQ(optionAllowed("JC", 4030), KQX_OK);
}

TEST_F(KqxCoreTest, CompanyRecord)
{
    ASSERT_EQ(open(sampleCompany(), "DEMO", "demo-pass"), KQX_OK);
    QByteArray buffer(KQX_CONTROL_DEF_SIZE, 'x');
    ASSERT_EQ(controlDef(buffer.data()), KQX_OK);
    // Each offset is the sum of the widths before it: three texts of 34 put the city at 102, then
    // 16, 5, 11 and 16 more bytes lead to the first number at 150. Two 2-byte numbers put the last
    // text at 154.
    EXPECT_EQ(text(buffer, 0, 34), QStringLiteral("Harbour Ridge Builders Inc."));
    EXPECT_EQ(text(buffer, 34, 34), QStringLiteral("1450 Quarry Road"));
    EXPECT_EQ(text(buffer, 68, 34), QStringLiteral("Suite 200"));
    EXPECT_EQ(text(buffer, 102, 16), QStringLiteral("Springdale"));
    EXPECT_EQ(text(buffer, 118, 5), QStringLiteral("OR"));
    EXPECT_EQ(text(buffer, 123, 11), QStringLiteral("97477-1203"));
    EXPECT_EQ(text(buffer, 134, 16), QStringLiteral("(541) 555-0142"));
    EXPECT_EQ(int16(buffer, 150), 1);
    EXPECT_EQ(int16(buffer, 152), 12);
    EXPECT_EQ(text(buffer, 154, 21), QStringLiteral("93-4417820"));
    // The last text ends at 154 + 21 = 175. Comparing the rest with a single zero byte also fixes
    // the record's size at 176.
    EXPECT_EQ(buffer.mid(175), QByteArray(1, '\0'));
}

TEST_F(KqxCoreTest, TextsFillTheirWidthWithoutSplittingACharacter)
{
    const QString company = testsupport::freshDir();
    HostCompanyFile file = SampleCompany::companyFile(SampleCompanyOptions());
    file.securityEnabled = false;
    file.company.name
        = QStringLiteral("A") + QString(17, QChar(0x00C4)); // 35 bytes: the last umlaut crosses 34
    file.company.city = QStringLiteral("Springfield Heights");
    file.save(company);
    ASSERT_EQ(open(company, "", ""), KQX_OK);
    QByteArray buffer(KQX_CONTROL_DEF_SIZE, 'x');
    ASSERT_EQ(controlDef(buffer.data()), KQX_OK);
    // Cutting at byte 34 would leave half a character, so the whole umlaut goes: 1 + 16 * 2 = 33
    // bytes of text and one zero.
    EXPECT_EQ(text(buffer, 0, 34), QStringLiteral("A") + QString(16, QChar(0x00C4)));
    EXPECT_EQ(text(buffer, 102, 16), QStringLiteral("Springfield Heig"));
    EXPECT_EQ(buffer[118], 'O'); // the city fills its width; the state follows at once
}

TEST_F(KqxCoreTest, FileDefinitions)
{
    const QString company = sampleCompany();
    ASSERT_EQ(open(company, "DEMO", "demo-pass"), KQX_OK);
    // Codes match in either case. Most folders come back with a closing '/', but SMD comes back
    // without one, which the length test below depends on.
    const struct {
        const char* code;
        int expected;
        QString folder;
    } cases[] = {
        { "JCM", KQX_OK, company + u'/' },
        { "jcm", KQX_OK, company + u'/' },
        { "APM", KQX_OK, company + u'/' },
        { "SMD", KQX_OK, company + QStringLiteral("/PVData/SMData") },
        { "TXT", KQX_OK, company + QStringLiteral("/Export/") },
        { "PRN", KQX_OK, company + QStringLiteral("/Print/") },
        { "ABM", KQX_NOT_DEFINED, QString() }, // "default": the company folder
        { "BLI", KQX_NOT_DEFINED, QString() },
        { "XYZ", KQX_NOT_DEFINED, QString() },
    };
    for (const auto& c : cases) {
        QByteArray buffer(KQX_FILE_DEF_SIZE, 'x');
        EXPECT_EQ(fileDef(c.code, buffer.data()), c.expected) << c.code;
        // For a code that is not defined this also shows the field was cleared; otherwise it would
        // read as 255 times 'x'.
        EXPECT_EQ(text(buffer, 8, 255), c.folder) << c.code;
    }
    EXPECT_EQ(fileDef(nullptr, QByteArray(KQX_FILE_DEF_SIZE, '\0').data()), KQX_BAD_ARGUMENT);
}

TEST_F(KqxCoreTest, FolderLongerThanItsBufferIsRefused)
{
    const QString company = testsupport::freshDir();
    HostCompanyFile file = SampleCompany::companyFile(SampleCompanyOptions());
    file.securityEnabled = false;
    // Both folders are 254 bytes long. GLM gains a '/' and no longer fits its 255 bytes with a
    // closing zero; SMD gains none and just fits.
    file.files[QStringLiteral("GLM")] = QStringLiteral("/") + QString(253, u'g');
    file.files[QStringLiteral("SMD")] = QStringLiteral("/") + QString(253, u's');
    file.save(company);
    ASSERT_EQ(open(company, "", ""), KQX_OK);
    QByteArray buffer(KQX_FILE_DEF_SIZE, 'x');
    EXPECT_EQ(fileDef("GLM", buffer.data()), KQX_TOO_LONG); // 255 bytes with its '/': no room for the zero
    EXPECT_EQ(buffer, QByteArray(KQX_FILE_DEF_SIZE, '\0'));
    ASSERT_EQ(fileDef("SMD", buffer.data()), KQX_OK);
    EXPECT_EQ(text(buffer, 8, 255).size(), 254);
    // The folder starts at byte 8, so its 254 bytes end at 261 and the closing zero takes 262, the
    // last byte of the field.
    EXPECT_EQ(buffer[262], '\0');
}

TEST_F(KqxCoreTest, SectionDefinitions)
{
    ASSERT_EQ(open(sampleCompany(), "DEMO", "demo-pass"), KQX_OK);
    // Item 0 carries the section's own caption, and the items after it the parts: section 16 has a
    // 2-character year, '-' and a 4-character project, as in job 24-1002. An unused item such as
    // 16/3 succeeds with a blank record, while 16/7 below is not defined at all.
    const struct {
        int section;
        int item;
        QString text;
        int length;
        char separator;
        int upperCase;
    } cases[] = {
        { 16, 0, QStringLiteral("Job"), 0, '\0', 1 },
        { 16, 1, QStringLiteral("Year"), 2, '-', 0 },
        { 16, 2, QStringLiteral("Project"), 4, '\0', 0 },
        { 16, 3, QString(), 0, '\0', 0 },
        { 18, 0, QStringLiteral("Cost Code"), 0, '\0', 1 },
        { 18, 3, QStringLiteral("Item"), 3, '\0', 0 },
        { 9, 4, QStringLiteral("Account"), 5, '.', 0 },
        { 9, 5, QStringLiteral("Sub"), 2, '\0', 0 },
        { 21, 0, QStringLiteral("Change Order"), 0, '\0', 0 },
        { 187, 0, QStringLiteral("Eq Cost Code"), 0, '\0', 1 },
    };
    for (const auto& c : cases) {
        QByteArray buffer(KQX_SECTION_DEF_SIZE, 'x');
        ASSERT_EQ(sectionDef(c.section, c.item, buffer.data()), KQX_OK) << c.section << "/" << c.item;
        EXPECT_EQ(text(buffer, 0, 26), c.text) << c.section << "/" << c.item;
        EXPECT_EQ(int16(buffer, 28), c.length) << c.section << "/" << c.item;
        EXPECT_EQ(buffer[30], c.separator) << c.section << "/" << c.item;
        EXPECT_EQ(int16(buffer, 33), c.upperCase) << c.section << "/" << c.item;
    }
    QByteArray buffer(KQX_SECTION_DEF_SIZE, 'x');
    EXPECT_EQ(sectionDef(999, 0, buffer.data()), KQX_NOT_DEFINED);
    EXPECT_EQ(buffer, QByteArray(KQX_SECTION_DEF_SIZE, '\0'));
    EXPECT_EQ(sectionDef(16, 7, buffer.data()), KQX_NOT_DEFINED);
}

TEST_F(KqxCoreTest, OptionsFollowTheUsersRights)
{
    const QString company = sampleCompany();
    ASSERT_EQ(open(company, "DEMO", "demo-pass"), KQX_OK);
    // The first entry spells out std::pair because the list takes its element type from it; the
    // bare braces after it could not supply one.
    for (const auto& [module, option] :
        { std::pair { "AP", 4100 }, { "AP", 3020 }, { "JC", 4010 }, { "JC", 4020 }, { "jc", 4030 } })
        EXPECT_EQ(optionAllowed(module, option), KQX_OK) << module << option;
    // An option unknown to a known module and a module unknown altogether are both answered as
    // denied, not as bad arguments.
    EXPECT_EQ(optionAllowed("JC", 9999), KQX_OPTION_DENIED);
    EXPECT_EQ(optionAllowed("XX", 4100), KQX_OPTION_DENIED);

    // Opening again replaces the user, so the same options are now judged by the viewer's rights.
    ASSERT_EQ(open(company, "VIEWER", "viewer-pass"), KQX_OK);
    for (const auto& [module, option] :
        { std::pair { "AP", 4100 }, { "AP", 3020 }, { "JC", 4010 }, { "JC", 4020 }, { "JC", 4030 } })
        EXPECT_EQ(optionAllowed(module, option), KQX_OPTION_DENIED) << module << option;
    EXPECT_EQ(optionAllowed(nullptr, 4100), KQX_BAD_ARGUMENT);
}

}

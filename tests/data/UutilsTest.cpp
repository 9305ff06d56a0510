#include "data/Uutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/ProgramVersion.h"
#include "platform/core/Errors.h"
#include "platform/os/ProgramSection.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/TestSupport.h"

namespace {

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions extra = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

}

TEST(Uutils, TextTests)
{
    EXPECT_EQ(StripSpaces(QStringLiteral(" A 1\tB  ")), QStringLiteral("A1\tB"));

    const std::vector<std::pair<QString, bool>> blank = {
        { "", true },
        { "   ", true },
        { " \t\r\n", true },
        { QString(QChar(0x00a0)), true },
        { " a ", false },
        { "0", false },
        { QString(QChar(0x01)), false },
    };
    for (const auto& [text, expected] : blank)
        EXPECT_EQ(IsBlank(text), expected) << text.toStdString();

    const std::vector<std::pair<QString, bool>> numeric = {
        { "12.5", true },
        { " -3 ", true },
        { "1e3", true },
        { "0", true },
        { "", false },
        { "1,000", false },
        { "12a", false },
        { "inf", false },
        { "nan", false },
    };
    for (const auto& [text, expected] : numeric)
        EXPECT_EQ(IsNumeric(text), expected) << text.toStdString();

    const std::vector<std::pair<QString, bool>> whole = {
        { " 123 ", true },
        { "$(5)", true },
        { "007", true },
        { "12.5", false },
        { "-3", false },
        { "$", false },
        { "", false },
        { "   ", false },
        { "1 2", false },
        { "12a", false },
        { "+4", false },
        { "4/5", false },
        { "4\\5", false },
        { "2*3", false },
    };
    for (const auto& [text, expected] : whole)
        EXPECT_EQ(IsWholeNumber(text), expected) << text.toStdString();

    EXPECT_TRUE(IsPlausibleDate(QDate(1990, 1, 1)));
    EXPECT_FALSE(IsPlausibleDate(QDate(1989, 12, 31)));
    EXPECT_FALSE(IsPlausibleDate(QDate()));
}

TEST(Uutils, RightJustifiedTyping)
{
    struct PressCase {
        QString text;
        int length, width;
        QChar key;
        QString expected;
    };
    const std::vector<PressCase> presses = {
        { "", 10, 12, QLatin1Char('7'), QString(11, QLatin1Char(' ')) + "7" },
        { QString(11, QLatin1Char(' ')) + "7", 10, 12, QLatin1Char('8'), QString(10, QLatin1Char(' ')) + "78" },
        // A base account typed as written: its separator is not part of the key.
        { "   140000", 7, 10, QLatin1Char('.'), "   140000" },
        { "    140000", 7, 10, QLatin1Char('0'), "   1400000" },
        { "", 1, 27, QLatin1Char('A'), QString(26, QLatin1Char(' ')) + "A" },
        { "", 1, 28, QLatin1Char('A'), "" }, // 27 blanks is beyond any host code
        { "", 12, 12, QLatin1Char('A'), "" },
        { "ABC", 12, 12, QLatin1Char('D'), "ABC" },
        { "", 12, 10, QLatin1Char('A'), "" },
        // The code keeps its last codeLength characters.
        { "   1400000", 7, 10, QLatin1Char('9'), "   4000009" },
    };
    for (const PressCase& c : presses)
        EXPECT_EQ(RightJustifyKeyPress(c.text, c.length, c.width, c.key), c.expected)
            << c.text.toStdString() << " " << c.length << "/" << c.width;

    struct UpCase {
        QString text;
        int length, width, key;
        QString expected;
    };
    const std::vector<UpCase> ups = {
        { "X7", 10, 12, Qt::Key_7, " 7" },
        { "X7", 10, 12, Qt::Key_Backspace, "" },
        { "X7", 10, 12, Qt::Key_Delete, "" },
        { "", 10, 12, Qt::Key_7, "" },
        { "X7", 12, 12, Qt::Key_Backspace, "X7" },
    };
    for (const UpCase& c : ups)
        EXPECT_EQ(RightJustifyKeyUp(c.text, c.length, c.width, c.key), c.expected) << c.text.toStdString();

    EXPECT_EQ(RightJustifyPadding(QStringLiteral("ab"), 6, 10), QStringLiteral("    "));
    EXPECT_EQ(RightJustifyPadding(QStringLiteral("ab"), 10, 10), QStringLiteral("ab"));
    EXPECT_EQ(RightJustifyPadding(QStringLiteral("ab"), 1, 30), QStringLiteral("ab"));
}

TEST(Uutils, CopyFileToPathIntoFoldersAndFiles)
{
    const QString folder = testsupport::freshDir(QStringLiteral("copy"));
    const QString source = folder + QStringLiteral("/db.ver");
    // Exactly one buffer, then a partial one: both boundaries of the copy loop.
    const QByteArray content = QByteArray(8192, 'a') + QByteArray("tail");
    writeFile(source, content);
    const QString target = testsupport::freshDir(QStringLiteral("target"));

    for (const QString& destination : QStringList { target, target + "/", target + "\\" }) {
        QFile::remove(target + QStringLiteral("/db.ver"));
        CopyFileToPath(source, destination);
        EXPECT_EQ(readFile(target + QStringLiteral("/db.ver")), content) << destination.toStdString();
        EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList { QStringLiteral("db.ver") });
    }

    writeFile(folder + QStringLiteral("/small"), QByteArray(8192, 'b'));
    CopyFileToPath(folder + QStringLiteral("/small"), target + QStringLiteral("/db.ver"));
    EXPECT_EQ(readFile(target + QStringLiteral("/db.ver")), QByteArray(8192, 'b'));
}

TEST(Uutils, CopyFileToPathFailures)
{
    const QString folder = testsupport::freshDir(QStringLiteral("copyfail"));
    const QString missing = folder + QStringLiteral("/missing.txt");
    EXPECT_EQ(
        messageOf([&] { CopyFileToPath(missing, folder); }), QStringLiteral("Cannot open file ") + missing);

    const QString source = folder + QStringLiteral("/a.txt");
    writeFile(source, "keep me");
    const QString badTarget = folder + QStringLiteral("/no/such/folder/b.txt");
    EXPECT_EQ(messageOf([&] { CopyFileToPath(source, badTarget); }),
        QStringLiteral("Cannot create file ") + badTarget);

    // Copying a file onto itself must not wipe it.
    EXPECT_EQ(
        messageOf([&] { CopyFileToPath(source, folder); }), QStringLiteral("Cannot create file ") + source);
    EXPECT_EQ(readFile(source), QByteArray("keep me"));
}

TEST(Uutils, FileAttributes)
{
    const QString folder = testsupport::freshDir(QStringLiteral("attributes"));
    const QString plain = folder + QStringLiteral("/plain.txt");
    const QString hidden = folder + QStringLiteral("/.hidden");
    const QString readOnly = folder + QStringLiteral("/locked.txt");
    writeFile(plain, "x");
    writeFile(hidden, "x");
    writeFile(readOnly, "x");
    QFile::setPermissions(readOnly, QFile::ReadOwner);

    struct Case {
        QString file;
        int mask;
        bool expected;
    };
    const std::vector<Case> cases = {
        { plain, FileAttribute::Archive, true },
        { plain, FileAttribute::ReadOnly, false },
        { plain, 0, true },
        { hidden, FileAttribute::Hidden | FileAttribute::Archive, true },
        { folder, FileAttribute::Directory, true },
        { folder, FileAttribute::Directory | FileAttribute::Archive, false },
        { folder + QStringLiteral("/missing"), FileAttribute::Archive, false },
        { folder + QStringLiteral("/missing"), 0, true },
    };
    // Root may write anything, so the read-only case only holds for other users.
    if (!QFileInfo(readOnly).isWritable()) {
        EXPECT_TRUE(FileHasAttributes(readOnly, FileAttribute::ReadOnly | FileAttribute::Archive));
    }
    for (const Case& c : cases)
        EXPECT_EQ(FileHasAttributes(c.file, c.mask), c.expected) << c.file.toStdString() << " " << c.mask;
}

TEST(Uutils, FileVersionsComeFromTheBuildAndFromVersionFiles)
{
    const QString folder = testsupport::freshDir(QStringLiteral("versions"));
    const QString installed = folder + QStringLiteral("/qzcommon");
    const QString older = folder + QStringLiteral("/older");
    const QString bare = folder + QStringLiteral("/bare");
    const QString garbled = folder + QStringLiteral("/garbled");
    for (const QString& program : { installed, older, bare, garbled })
        writeFile(program, "program");
    writeFile(installed + QStringLiteral(".version"), ProgramFileVersion().toUtf8() + "\n");
    writeFile(older + QStringLiteral(".version"), "8.2\n");
    writeFile(garbled + QStringLiteral(".version"), "version eight\n");

    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(ProgramFileVersion().split(QLatin1Char('.')).size(), 4);
    EXPECT_EQ(FileVersion(self), ProgramFileVersion());
    EXPECT_EQ(FileVersion(older), QStringLiteral("8.2.0.0"));
    EXPECT_EQ(FileVersion(bare), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(FileVersion(garbled), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(FileVersion(folder + QStringLiteral("/missing")), QStringLiteral("0.0.0.0"));

    EXPECT_FALSE(FileVersionsDiffer(self, installed));
    EXPECT_TRUE(FileVersionsDiffer(self, older));
    EXPECT_FALSE(FileVersionsDiffer(bare, garbled));
    EXPECT_TRUE(FileVersionsDiffer(bare, older));
}

// The installed copy is often a link to a build of the program: its version
// is the one stamped into the program the link names, so another build of
// this version is this version; anything that is not such a program has none
// (and a pipe at the name holds nothing up).
TEST(Uutils, ALinkIsReadAsTheVersionStampedInTheProgramItNames)
{
    const QString self = QCoreApplication::applicationFilePath();
    const std::optional<QByteArray> own = ReadProgramSection(self, ProgramVersionSection, versionStampLimit);
    ASSERT_TRUE(own.has_value()) << "the build stamps its version into the program";
    EXPECT_EQ(QString::fromLatin1(own->constData()), ProgramFullVersion());

    const QString folder = testsupport::freshDir(QStringLiteral("builds"));
    const auto build = [&folder](const char* name, const QByteArray& version,
                           const QByteArray& section = ProgramVersionSection) {
        const QString program = folder + QLatin1Char('/') + QLatin1String(name);
        testsupport::writeStampedProgram(program, section, version);
        return program;
    };
    const QString plain = folder + QStringLiteral("/plain");
    writeFile(plain, "#!/bin/sh\n", QFile::ExeOwner);
    const QString pipe = folder + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* name;
        QString target;
        QString version;
    } cases[] = {
        { "same build", self, ProgramFileVersion() },
        { "another build of this version", build("colleague", ProgramFullVersion().toLatin1()),
            ProgramFileVersion() },
        { "another version", build("older", "8.2.1"), QStringLiteral("8.2.1.0") },
        { "a stamp that is no version", build("garbled", "eight"), QStringLiteral("0.0.0.0") },
        { "the version in another section", build("unstamped", ProgramFullVersion().toLatin1(), ".comment"),
            QStringLiteral("0.0.0.0") },
        { "no program", plain, QStringLiteral("0.0.0.0") },
        { "a pipe", pipe, QStringLiteral("0.0.0.0") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = folder + QStringLiteral("/QZcommon");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        EXPECT_EQ(FileVersion(link), c.version);
        EXPECT_EQ(FileVersionsDiffer(self, link), c.version != ProgramFileVersion());
    }
}

TEST(Uutils, ShellExecuteStartsProgramsWithAnArgumentVector)
{
    const QString folder = testsupport::freshDir(QStringLiteral("shell"));
    const QString program = folder + QStringLiteral("/kqap");
    writeFile(program, "#!/bin/sh\nexit 0\n", QFile::ExeOwner);
    // A document that carries the executable bit is still opened, not run.
    const QString document = folder + QStringLiteral("/Rejects.txt");
    writeFile(document, "rejected lines\n", QFile::ExeOwner);

    RecordingDesktopLauncher launcher;
    ShellExecuteFile(program, QStringLiteral(" mti 3160 JSMITH \"pass word\" 10;rm -rf"), folder);
    ShellExecuteFile(document, QStringLiteral("ignored"), folder);
    ShellExecuteFile(QStringLiteral("https://example.com/help"), QString(), QString());
    ShellExecuteFile(QStringLiteral("sh"), QStringLiteral("-c true"), QString());

    const auto& requests = launcher.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, LaunchKind::Program);
    EXPECT_EQ(requests[0].target, program);
    EXPECT_EQ(requests[0].arguments, (QStringList { "mti", "3160", "JSMITH", "pass word", "10;rm", "-rf" }));
    EXPECT_EQ(requests[0].workingFolder, folder);
    EXPECT_EQ(requests[1].kind, LaunchKind::Document);
    EXPECT_EQ(requests[1].target, document);
    EXPECT_EQ(requests[2].kind, LaunchKind::Document);
    EXPECT_EQ(requests[2].target, QStringLiteral("https://example.com/help"));
    EXPECT_EQ(requests[3].kind, LaunchKind::Program);
    EXPECT_TRUE(requests[3].target.endsWith(QStringLiteral("/sh")));
    EXPECT_EQ(requests[3].arguments, (QStringList { "-c", "true" }));

    launcher.failNext(QStringLiteral("The file x does not exist."));
    EXPECT_EQ(messageOf([] { ShellExecuteFile(QStringLiteral("x"), QString(), QString()); }),
        QStringLiteral("The file x does not exist."));
}

TEST(SendMailTo, AwkwardVendorNamesCannotBreakTheLink)
{
    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
    SendMailTo(QStringLiteral("buyer@example.com"), QStringLiteral("Order Approvals Advice"),
        { QStringLiteral("Vendor: Smith & Sons #2 (100% ok?)"), QStringLiteral("Order 5001") });

    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests()[0].target,
        QStringLiteral(
            "mailto:buyer@example.com?subject=Order%20Approvals%20Advice"
            "&body=Vendor%3A%20Smith%20%26%20Sons%20%232%20%28100%25%20ok%3F%29%0D%0AOrder%205001"));
    EXPECT_EQ(script.messages(), QStringList());

    launcher.failNext(QStringLiteral("No mail program was found to write to Unknown."));
    SendMailTo(QStringLiteral("Unknown"), QStringLiteral("Advice"), {});
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral("Auto method failed.\rNo mail program was found to write to Unknown.") });
}

/*
 * Runs the definition compiler as a separate process on small .tdef files and checks its exit
 * code, its messages and the source it writes. Each test writes its input into a fresh folder, so
 * an output file found there can only come from its own run. Faulty input must give exit code 1,
 * which is what stops a build.
 */
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

// The definition compiler as the build runs it.

namespace {

struct ToolRun {
    int exitCode = -1;
    QString errors;
};

// Waits up to 30 seconds for the tool to end, then collects what it wrote to standard error, where
// the tests look for its messages.
ToolRun compile(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(QZ_TDEFC_PATH), arguments);
    tool.waitForFinished(30000);
    return { tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError()) };
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this function but not the calling
// test. The file is closed on return, before the tool reads it.
void write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}

TEST(Tdefc, StopsTheBuildOnEveryFaultyFile)
{
    const QString dir = testsupport::freshDir("tdefc");
    write(dir + "/GOOD.tdef", "definition GOOD\nfile GOOD.DAT\n1 | code | string 4 | STRING | 4 | | 0\n");
    write(dir + "/BAD.tdef", "definition BAD\nfile BAD.DAT\n1 | code | string 4 | STRANG | 4 | | 0\n");
    write(dir + "/NAMED.tdef", "definition OTHER\nfile OTHER.DAT\n1 | code | string 4 | STRING | 4 | | 0\n");
    const QString out = dir + "/out.cpp";
    // One sound file and two faulty ones in a single run: both faults must be reported, so the
    // tool may not stop at the first. Each message gives the file and the line at fault, the third
    // for the unknown type and the first for the name.
    const ToolRun run = compile(
        { "--output", out, "--compiled", dir + "/GOOD.tdef", dir + "/BAD.tdef", dir + "/NAMED.tdef" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(dir + "/BAD.tdef:3: unknown stored type \"STRANG\""))
        << run.errors.toStdString();
    EXPECT_TRUE(
        run.errors.contains(dir + "/NAMED.tdef:1: the file defines OTHER; its name must be OTHER.tdef"))
        << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

TEST(Tdefc, RefusesADefinitionGivenTwice)
{
    const QString dir = testsupport::freshDir("tdefc");
    const QByteArray text = "definition TWICE\nfile TWICE.DAT\n1 | code | string 4 | STRING | 4 | | 0\n";
    write(dir + "/TWICE.tdef", text);
    const QString out = dir + "/out.cpp";
    // The same file under both options: a name must be unique across compiled and dictionary
    // definitions together.
    const ToolRun run = compile(
        { "--output", out, "--compiled", dir + "/TWICE.tdef", "--dictionary", dir + "/TWICE.tdef" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("definition TWICE is defined twice")) << run.errors.toStdString();
}

TEST(Tdefc, WritesTheSourceOfSoundFiles)
{
    const QString dir = testsupport::freshDir("tdefc");
    write(dir + "/GOOD.tdef",
        "definition GOOD\nfile GOOD.DAT\n1 | code | string 4 | STRING | 4 | | 0\nkey 0 unique code\n");
    const QString out = dir + "/out.cpp";
    const ToolRun run = compile({ "--output", out, "--compiled", dir + "/GOOD.tdef" });
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray source = file.readAll();
    // These are pieces of the generated text itself, so a change in the generator's layout or
    // spacing has to be made here too.
    EXPECT_TRUE(
        source.contains("{ \"GOOD\", \"GOOD.DAT\", reinterpret_cast<const unsigned char*>(d0_bytes)"));
    EXPECT_TRUE(source.contains("const std::size_t definitionCount = 1;"));
    EXPECT_TRUE(source.contains("const std::size_t dictionaryOnlyCount = 0;"));
}

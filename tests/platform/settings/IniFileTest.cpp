#include "platform/settings/IniFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

QString writeFile(const QByteArray& content)
{
    const QString path = testsupport::freshDir(QStringLiteral("ini")) + QStringLiteral("/KQ.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(IniFile, ReadsIgnoreCaseAndFallBackToDefaults)
{
    TIniFile ini(writeFile("[General]\nDate Style=3\nPreferences Storage = 1 \nName=\"Quoted Co\"\nBad=abc\n"));
    struct Case {
        const char* section;
        const char* ident;
        int fallback;
        int expected;
    };
    const Case cases[] = {
        { "general", "date style", 1, 3 },
        { "GENERAL", "PREFERENCES STORAGE", 9, 1 },
        { "General", "Missing", 5, 5 },
        { "Missing", "Date Style", 6, 6 },
        { "General", "Bad", 4, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(c.section, c.ident, c.fallback), c.expected) << c.section << "/" << c.ident;
    EXPECT_EQ(ini.ReadString("general", "name", ""), QStringLiteral("Quoted Co"));
    EXPECT_EQ(ini.ReadString("general", "nothing", "dflt"), QStringLiteral("dflt"));
}

TEST(IniFile, WritesKeepSpellingOrderAndOtherSections)
{
    const QString path = writeFile("[POHeader]\nponumber=Order\n[PODetail]\nitemcode=Item\n");
    TIniFile ini(path);
    ini.WriteString("poheader", "SUPPLIER", "Vendor");
    ini.WriteString("POHEADER", "PONUMBER", "Order No");
    EXPECT_EQ(ini.ReadSection("POHeader"), (QStringList { "ponumber", "SUPPLIER" }));
    EXPECT_EQ(ini.ReadSectionValues("poheader"), (QStringList { "ponumber=Order No", "SUPPLIER=Vendor" }));
    EXPECT_EQ(ini.ReadSections(), (QStringList { "POHeader", "PODetail" }));

    TIniFile again(path);
    EXPECT_EQ(again.ReadString("PODETAIL", "ITEMCODE", ""), QStringLiteral("Item"));
}

TEST(IniFile, DeletingKeysAndSections)
{
    const QString path = writeFile("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    TIniFile ini(path);
    ini.DeleteKey("a", "X");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_TRUE(ini.ValueExists("A", "y"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.DeleteKey("Nowhere", "x");

    // Every deletion is on disk: a second reader of the file sees what is
    // left, and the sections around the erased one keep their keys.
    TIniFile again(path);
    EXPECT_FALSE(again.ValueExists("A", "x"));
    EXPECT_EQ(again.ReadInteger("A", "y", 0), 2);
    EXPECT_FALSE(again.SectionExists("B"));
    EXPECT_FALSE(again.ValueExists("B", "z"));
    EXPECT_EQ(again.ReadInteger("C", "w", 0), 4);
    EXPECT_EQ(again.ReadSections(), (QStringList { "A", "C" }));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_FALSE(text.contains("x=1"));
    EXPECT_FALSE(text.contains("z=3"));
    EXPECT_FALSE(text.contains("Nowhere"));
}

TEST(IniFile, MalformedFileReadAsFarAsValid)
{
    TIniFile ini(writeFile("orphan=1\n[Good]\na=1\n[Bad\nb=2\n=novalue\n\xff\xfe\n[Good2]\nc=3\n"));
    EXPECT_EQ(ini.ReadInteger("Good", "a", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Good", "b", 0), 0);
    EXPECT_EQ(ini.ReadInteger("Good2", "c", 0), 3);
}

TEST(IniFile, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    const QString path = testsupport::freshDir(QStringLiteral("ini")) + QStringLiteral("/sub/PO.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadBool("x", "y", true), true);
    ini.WriteBool("x", "y", false);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(TIniFile(path).ReadBool("X", "Y", true), false);
}

}

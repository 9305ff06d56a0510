// The help made from the user guide: a page per walk-through with its links
// and pictures leading into the help folder, the entry pages of both views,
// and the page a help request opens from the window in front.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "shell/HelpPages.h"
#include "shell/HelpTopics.h"
#include "shell/StartupHandOffs.h"
#include "tests/support/TestSupport.h"

namespace {

const QString sourceRoot = QStringLiteral(QZ_SOURCE_ROOT);

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The links and pictures of a help page that lead to no file of folder.
QStringList brokenTargets(const QString& folder, const QString& page)
{
    static const QRegularExpression target(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
    QStringList broken;
    auto matches = target.globalMatch(readText(folder + QLatin1Char('/') + page));
    while (matches.hasNext()) {
        const QString name = matches.next().captured(1);
        // Addresses ("mailto:", "https:") lead outside the help.
        if (!name.contains(QLatin1Char(':')) && !QFileInfo::exists(folder + QLatin1Char('/') + name))
            broken << page + QStringLiteral(": ") + name;
    }
    return broken;
}

}

TEST(HelpPages, HeadingAnchorsFollowTheGuidesLinks)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("Posting the receipt"), QStringLiteral("posting-the-receipt") },
        { QStringLiteral("Pickers, notes, copy and line detail on the sample order"),
            QStringLiteral("pickers-notes-copy-and-line-detail-on-the-sample-order") },
        { QStringLiteral("Two commands on a fresh machine (Debian 12)"),
            QStringLiteral("two-commands-on-a-fresh-machine-debian-12") },
    };
    for (const auto& [heading, anchor] : cases)
        EXPECT_EQ(HeadingAnchor(heading), anchor) << heading.toStdString();
}

TEST(HelpPages, EveryWalkThroughHasAPageWhoseLinksLeadIntoTheHelp)
{
    const QString folder = testsupport::freshDir(QStringLiteral("help"));
    WriteHelpPages(sourceRoot, folder);
    const std::vector<HelpSection> sections = GuideHelpSections(sourceRoot);
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().title, QStringLiteral("A first order on the sample company"));
    QStringList pages { QStringLiteral("PO.htm"), QStringLiteral("IV.htm") };
    QSet<QString> anchors;
    for (const HelpSection& section : sections) {
        EXPECT_FALSE(anchors.contains(section.anchor)) << section.anchor.toStdString();
        anchors.insert(section.anchor);
        pages << section.anchor + QStringLiteral(".htm");
        EXPECT_TRUE(readText(folder + QLatin1Char('/') + pages.last()).contains(section.title))
            << section.anchor.toStdString();
    }
    for (const QString& page : pages)
        EXPECT_EQ(brokenTargets(folder, page), QStringList());

    // A link to another walk-through leads to its page, a picture into the
    // help's screenshots, a link outside the guide keeps only its text.
    const QString closing = readText(folder + QStringLiteral("/closing-the-sample-order.htm"));
    EXPECT_TRUE(closing.contains(QStringLiteral("href=\"receiving-the-sample-order.htm\"")));
    const QString receipt = readText(folder + QStringLiteral("/a-first-receipt-on-the-sample-company.htm"));
    EXPECT_TRUE(receipt.contains(QStringLiteral("src=\"screenshots/receipting-first-receipt.png\"")));
    const QString entry = readText(folder + QStringLiteral("/PO.htm"));
    EXPECT_TRUE(entry.contains(QStringLiteral("href=\"a-first-order-on-the-sample-company.htm\"")));
    EXPECT_FALSE(entry.contains(QRegularExpression(QStringLiteral(R"re(href="[^"]*\.md)re"))));
}

TEST(HelpTopics, EveryWindowsTopicIsAWalkThrough)
{
    QSet<QString> anchors;
    for (const HelpSection& section : GuideHelpSections(sourceRoot))
        anchors.insert(section.anchor);
    for (const auto& [window, anchor] : WindowHelpTopics())
        EXPECT_TRUE(anchors.contains(QLatin1String(anchor))) << window << " " << anchor;
}

TEST(HelpTopics, ARequestOpensThePageOfTheNearestWindowWithAWalkThrough)
{
    const QString system = testsupport::freshDir(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/Winhelp")));
    HelpFile = HelpFileFor(system, StartupMode::Purchasing);
    const QString receiving = system + QStringLiteral("/Winhelp/receiving-the-sample-order.htm");
    for (const QString& page : { HelpFile, receiving }) {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        int context;
        QStringList windows;
        QString page;
    };
    const Case cases[] = {
        { 1510, { QStringLiteral("QLineEdit"), QStringLiteral("TPORec"), QStringLiteral("TMainForm") }, receiving },
        // The window with a walk-through nearest the focus decides; its page
        // missing, the contents open.
        { 1510, { QStringLiteral("TPOCard"), QStringLiteral("TPORec") }, HelpFile },
        { 300, { QStringLiteral("QLineEdit"), QStringLiteral("TTerms"), QStringLiteral("TMainForm") }, HelpFile },
        { HelpContentsContext, { QStringLiteral("TPORec") }, HelpFile },
        { 1510, {}, HelpFile },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpPageFor(c.context, c.windows), c.page) << c.windows.join(QLatin1Char(' ')).toStdString();
}

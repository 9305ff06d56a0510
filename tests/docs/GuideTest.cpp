// The front page (README.md) and the user guide (docs/guide) read against the
// tree: every link and picture they show leads to a file that exists, a link
// to a heading finds it, every picture of docs/screenshots is shown, and
// every menu path they name ("Tools > Move Data > Move POs & COs To History")
// is one the main window's menus hold.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "shell/HelpPages.h"
#include "shell/MenuCatalogue.h"

namespace {

const QString sourceRoot = QStringLiteral(QZ_SOURCE_ROOT);

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The pages a newcomer reads: the front page and every page of the guide.
QStringList guidePages()
{
    QStringList pages { sourceRoot + QStringLiteral("/README.md") };
    const QDir guide(sourceRoot + QStringLiteral("/docs/guide"));
    for (const QString& name : guide.entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name))
        pages << guide.filePath(name);
    return pages;
}

QStringList headingAnchors(const QString& page)
{
    QStringList anchors;
    static const QRegularExpression heading(QStringLiteral("^#+ +(.*)$"), QRegularExpression::MultilineOption);
    auto matches = heading.globalMatch(readText(page));
    while (matches.hasNext())
        anchors << HeadingAnchor(matches.next().captured(1).trimmed());
    return anchors;
}

// The links of page that lead nowhere, each as "page: target".
QStringList brokenLinks(const QString& page)
{
    QStringList broken;
    const QString name = QDir(sourceRoot).relativeFilePath(page);
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)\s]+)\))"));
    auto matches = link.globalMatch(readText(page));
    while (matches.hasNext()) {
        const QString target = matches.next().captured(1);
        if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
            continue;
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        const QString file = hash < 0 ? target : target.left(hash);
        const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
        const QString path = file.isEmpty() ? page : QFileInfo(page).dir().filePath(file);
        if (!QFileInfo::exists(path))
            broken << name + QStringLiteral(": ") + target;
        else if (!anchor.isEmpty() && !headingAnchors(path).contains(anchor))
            broken << name + QStringLiteral(": ") + target;
    }
    return broken;
}

// The commands of menus, longest caption first, that text begins with (the
// caption as shown, or in quotes).
const MenuCommand* commandAtStart(const std::vector<const MenuCommand*>& commands, const QString& text)
{
    const MenuCommand* found = nullptr;
    qsizetype foundLength = 0;
    for (const MenuCommand* command : commands) {
        const QString caption = PlainCaption(command->caption);
        for (const QString& form : QStringList { caption, QLatin1Char('"') + caption + QLatin1Char('"') }) {
            if (!caption.isEmpty() && text.startsWith(form) && form.size() > foundLength) {
                found = command;
                foundLength = form.size();
            }
        }
    }
    return found;
}

// The menu paths of text that lead nowhere: every "A > B" whose A starts with
// a capital letter (right-click menus are written in lower case) must begin
// with a main menu's caption, and each step after it must name a command of
// the menu before (of either view).
QStringList unknownMenuPaths(const QString& text)
{
    static const QRegularExpression pathStart(QStringLiteral(R"(([A-Z][A-Za-z'-]*) > )"));
    QStringList unknown;
    qsizetype walked = 0;
    auto matches = pathStart.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A step of the path walked last.
        if (match.capturedStart() < walked)
            continue;
        std::vector<const MenuCommand*> commands;
        for (const MenuDefinition& menu : MainMenuCatalogue())
            if (PlainCaption(menu.caption) == match.captured(1))
                for (const MenuCommand& command : menu.commands)
                    commands.push_back(&command);
        qsizetype at = match.capturedEnd();
        const MenuCommand* command = nullptr;
        while (!commands.empty()) {
            command = commandAtStart(commands, text.mid(at));
            if (command == nullptr)
                break;
            at += text.mid(at).startsWith(QLatin1Char('"')) ? PlainCaption(command->caption).size() + 2
                                                            : PlainCaption(command->caption).size();
            commands.clear();
            if (!command->submenu.empty() && text.mid(at).startsWith(QLatin1String(" > "))) {
                at += 3;
                for (const MenuCommand& item : command->submenu)
                    commands.push_back(&item);
            }
        }
        walked = at;
        if (command == nullptr || !command->submenu.empty())
            unknown << text.mid(match.capturedStart(), 60);
    }
    return unknown;
}

// A page's text with each run of blanks and line breaks as one blank, so that
// a path broken over two lines reads whole.
QString flowingText(const QString& page) { return readText(page).simplified(); }

}

TEST(Guide, EveryLinkAndPictureLeadsToAFileAndHeading)
{
    const QStringList pages = guidePages();
    ASSERT_TRUE(QFileInfo::exists(sourceRoot + QStringLiteral("/docs/guide/README.md")));
    for (const QString& page : pages)
        EXPECT_EQ(brokenLinks(page), QStringList()) << page.toStdString();
}

// A picture no page shows is one nobody keeps true to the program.
TEST(Guide, EveryScreenshotIsShownByAPage)
{
    QString shown;
    for (const QString& page : guidePages())
        shown += readText(page);
    const QDir screenshots(sourceRoot + QStringLiteral("/docs/screenshots"));
    QStringList unshown;
    for (const QString& name : screenshots.entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name))
        if (!shown.contains(QStringLiteral("screenshots/") + name + QLatin1Char(')')))
            unshown << name;
    EXPECT_EQ(unshown, QStringList());
}

TEST(Guide, EveryMenuPathIsInTheMenus)
{
    for (const QString& page : guidePages())
        EXPECT_EQ(unknownMenuPaths(flowingText(page)), QStringList()) << page.toStdString();
}

TEST(Guide, MenuPathsAreCheckedStepByStep)
{
    const std::pair<const char*, bool> cases[] = {
        { "choose Tasks > Enter Orders. In", true },
        { "Tools > Move Data > Move POs & COs To History.", true },
        { "Tools > Move data > \"Move IC Transactions to History\": press", true },
        { "Setup > Item Class (Inventory: Setup > Item Class as well)", true },
        { "Choose Move Data > Move POs & COs To History", false },
        { "Orders > Import Orders", false },
        { "Tools > Import CSV Orders", false },
        { "Tools > Move Data then", false },
        { "Help > Help Topics", true },
        { "right-click > Delete Line", true },
    };
    for (const auto& [text, known] : cases)
        EXPECT_EQ(unknownMenuPaths(QString::fromUtf8(text)).isEmpty(), known) << text;
}

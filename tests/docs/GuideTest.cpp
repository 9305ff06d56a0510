// The front page (README.md) and the user guide (docs/guide) read against the
// tree: every link and picture they show leads to a file that exists, and a
// link to a heading finds it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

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

// The anchor a page's heading gets: lower case, punctuation dropped, spaces
// as hyphens.
QString headingAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

QStringList headingAnchors(const QString& page)
{
    QStringList anchors;
    static const QRegularExpression heading(QStringLiteral("^#+ +(.*)$"), QRegularExpression::MultilineOption);
    auto matches = heading.globalMatch(readText(page));
    while (matches.hasNext())
        anchors << headingAnchor(matches.next().captured(1).trimmed());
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

}

TEST(Guide, EveryLinkAndPictureLeadsToAFileAndHeading)
{
    const QStringList pages = guidePages();
    ASSERT_TRUE(QFileInfo::exists(sourceRoot + QStringLiteral("/docs/guide/README.md")));
    for (const QString& page : pages)
        EXPECT_EQ(brokenLinks(page), QStringList()) << page.toStdString();
}

TEST(Guide, HeadingAnchorsFollowTheRenderedForm)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("Posting the receipt"), QStringLiteral("posting-the-receipt") },
        { QStringLiteral("Pickers, notes, copy and line detail on the sample order"),
            QStringLiteral("pickers-notes-copy-and-line-detail-on-the-sample-order") },
        { QStringLiteral("Two commands on a fresh machine (Debian 12)"),
            QStringLiteral("two-commands-on-a-fresh-machine-debian-12") },
    };
    for (const auto& [heading, anchor] : cases)
        EXPECT_EQ(headingAnchor(heading), anchor) << heading.toStdString();
}

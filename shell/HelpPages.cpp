/*
 * Converts the Markdown user guide into a folder of HTML help pages, one for each second-level
 * section, plus entry pages made from the guide's index. GuideHelpSections cuts the pages into
 * sections, helpMarkdown redirects their links into the help folder, and html renders the result.
 * WriteHelpPages drives this in a fixed order: the link tables must be complete before any text is
 * converted, and pictures are copied last because conversion is what collects their names.
 */
#include "shell/HelpPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

#include "platform/core/Errors.h"

namespace {

// Has to equal the heading in the front page exactly; on a mismatch the section is left out
// without an error.
const QString frontPageSection = QStringLiteral("A first order on the sample company");
const QString entryPages[] = { QStringLiteral("PO.htm"), QStringLiteral("IV.htm") };

QString readPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The guide page ") + path + QStringLiteral(" cannot be read."));
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw Exception(QStringLiteral("The help page ") + path + QStringLiteral(" cannot be written."));
}

QStringList guidePages(const QString& sourceRoot)
{
    const QDir guide(sourceRoot + QStringLiteral("/docs/guide"));
    QStringList pages;
    // The index is kept out because it becomes the entry pages instead of being cut into sections.
    for (const QString& name : guide.entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name))
        if (name != QLatin1String("README.md"))
            pages << QDir::cleanPath(guide.filePath(name));
    return pages;
}

QString frontPage(const QString& sourceRoot) { return QDir::cleanPath(sourceRoot + QStringLiteral("/README.md")); }

// The "## " sections of the guide page at path.
std::vector<HelpSection> sectionsOf(const QString& path)
{
    std::vector<HelpSection> sections;
    for (const QString& line : readPage(path).split(QLatin1Char('\n'))) {
        // A "### " line does not match, since its third character is not a blank, and stays in the
        // section's body. Text before the first section is dropped.
        if (line.startsWith(QLatin1String("## "))) {
            const QString title = line.mid(3).trimmed();
            // The heading is raised to first level because the section becomes a page of its own.
            sections.push_back(
                { HeadingAnchor(title), title, QStringLiteral("# ") + title + QLatin1Char('\n'), path });
        } else if (line.startsWith(QLatin1String("# "))) {
            continue;
        } else if (!sections.empty()) {
            sections.back().markdown += line + QLatin1Char('\n');
        }
    }
    return sections;
}

// What the help's links lead to: the walk-throughs by anchor, each guide page
// (and the front page) by its path to the page of its first walk-through.
struct HelpLinks {
    QString sourceRoot;
    QSet<QString> anchors;
    QHash<QString, QString> firstSectionOfPage;
    QSet<QString> screenshots; // file names, filled as pages are made
};

// text with its links and pictures made to lead into the help folder; page
// is the path of the guide page it comes from.
QString helpMarkdown(const QString& text, const QString& page, HelpLinks& links)
{
    // Captures the optional exclamation mark of a picture, the label, and a target free of blanks
    // and closing brackets.
    static const QRegularExpression link(QStringLiteral(R"((!?)\[([^\]]*)\]\(([^)\s]+)\))"));
    const QString screenshots = QDir::cleanPath(links.sourceRoot + QStringLiteral("/docs/screenshots"));
    QString result;
    qsizetype done = 0;
    auto matches = link.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        const bool picture = !match.captured(1).isEmpty();
        const QString label = match.captured(2);
        const QString target = match.captured(3);
        // Web addresses are copied unchanged.
        if (target.contains(QLatin1String("://"))) {
            result += match.captured(0);
            continue;
        }
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        const QString file = hash < 0 ? target : target.left(hash);
        const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
        // Relative targets are resolved from the folder of the guide page and cleaned, because the
        // lookups below compare paths as plain strings. A target such as "#enter-orders" has no
        // file part and stays on its own page.
        const QString path = file.isEmpty() ? page : QDir::cleanPath(QFileInfo(page).dir().filePath(file));
        QString helpTarget;
        // From a guide page, "../screenshots/a.png" becomes "screenshots/a.png", and
        // "orders.md#enter-orders" becomes "enter-orders.htm" if that section exists. The anchor
        // decides alone; the file named before it is not compared.
        if (picture && QFileInfo(path).dir().path() == screenshots) {
            links.screenshots.insert(QFileInfo(path).fileName());
            helpTarget = QStringLiteral("screenshots/") + QFileInfo(path).fileName();
        } else if (!anchor.isEmpty() && links.anchors.contains(anchor)) {
            helpTarget = anchor + QStringLiteral(".htm");
        } else if (anchor.isEmpty() && links.firstSectionOfPage.contains(path)) {
            helpTarget = links.firstSectionOfPage.value(path) + QStringLiteral(".htm");
        }
        // A target with no page in the help keeps just its label, so the reader gets plain text
        // instead of a dead link.
        if (helpTarget.isEmpty())
            result += label;
        else
            result += match.captured(1) + QLatin1Char('[') + label + QStringLiteral("](") + helpTarget
                + QLatin1Char(')');
    }
    return result + text.mid(done);
}

QByteArray html(const QString& title, const QString& markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    return document.toHtml().toUtf8();
}

}

QString HeadingAnchor(const QString& heading)
{
    QString anchor;
    // "Orders & Receipts" becomes "orders--receipts": the sign vanishes but both blanks turn into
    // hyphens. The result also serves as the page's file name, so section titles must remain
    // distinct after this step.
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

std::vector<HelpSection> GuideHelpSections(const QString& sourceRoot)
{
    std::vector<HelpSection> sections;
    for (const HelpSection& section : sectionsOf(frontPage(sourceRoot)))
        if (section.title == frontPageSection)
            sections.push_back(section);
    for (const QString& page : guidePages(sourceRoot))
        for (HelpSection& section : sectionsOf(page))
            sections.push_back(std::move(section));
    return sections;
}

void WriteHelpPages(const QString& sourceRoot, const QString& folder)
{
    if (!QDir().mkpath(folder + QStringLiteral("/screenshots")))
        throw Exception(QStringLiteral("The help folder ") + folder + QStringLiteral(" cannot be made."));
    const std::vector<HelpSection> sections = GuideHelpSections(sourceRoot);
    HelpLinks links { QDir::cleanPath(sourceRoot), {}, {}, {} };
    // Runs over all sections before the first conversion, since a section may link to a later one.
    // The first anchor met for a page wins, which makes it the target of links to the whole page.
    for (const HelpSection& section : sections) {
        links.anchors.insert(section.anchor);
        if (!links.firstSectionOfPage.contains(section.page))
            links.firstSectionOfPage.insert(section.page, section.anchor);
    }
    // The leading line break sets the link off as its own paragraph. It is added after
    // helpMarkdown, which does not know PO.htm and would reduce the link to its label.
    const QString contents = QStringLiteral("\n[All walk-throughs](PO.htm)\n");
    for (const HelpSection& section : sections)
        writeFile(folder + QLatin1Char('/') + section.anchor + QStringLiteral(".htm"),
            html(section.title, helpMarkdown(section.markdown, section.page, links) + contents));
    const QString index = QDir::cleanPath(sourceRoot + QStringLiteral("/docs/guide/README.md"));
    const QByteArray entry = html(QStringLiteral("User guide"), helpMarkdown(readPage(index), index, links));
    for (const QString& name : entryPages)
        writeFile(folder + QLatin1Char('/') + name, entry);
    for (const QString& name : links.screenshots) {
        const QString target = folder + QStringLiteral("/screenshots/") + name;
        // QFile::copy does not overwrite, so the picture of an earlier run has to go first. If
        // there is none, the failed removal does not matter.
        QFile::remove(target);
        if (!QFile::copy(sourceRoot + QStringLiteral("/docs/screenshots/") + name, target))
            throw Exception(QStringLiteral("The picture ") + name + QStringLiteral(" cannot be copied into the help."));
    }
}

#pragma once
// The program's help, made from the user guide at build time: one HTML page per
// walk-through of docs/guide and the front page's first order, named by its
// heading's anchor ("posting-the-receipt.htm"), the guide's index as the entry
// page of both views (PO.htm, IV.htm), and the screenshots they show. Links
// between walk-throughs lead to their pages; links outside the guide keep only
// their text. shell/HelpTopics opens the pages through the desktop's browser.
// Needs a QGuiApplication (the pages are rendered by QTextDocument).

#include <vector>

#include <QString>

// The anchor the guide's links give a heading: lower case, letters, digits
// and hyphens kept, blanks as hyphens, everything else dropped ("Posting the
// receipt" -> "posting-the-receipt").
QString HeadingAnchor(const QString& heading);

// One walk-through: its heading, anchor and text (from its "## " heading to
// the next, the heading made the page's first), and the path of the guide
// page it stands on.
struct HelpSection {
    QString anchor;
    QString title;
    QString markdown;
    QString page;
};

// The walk-throughs of sourceRoot's guide pages (docs/guide, by file name)
// and the first order of its front page. Throws Exception when a page cannot
// be read.
std::vector<HelpSection> GuideHelpSections(const QString& sourceRoot);

// Writes the help of sourceRoot into folder (made when missing): every
// section's page, PO.htm and IV.htm, and screenshots/. Throws Exception when
// a file cannot be read or written.
void WriteHelpPages(const QString& sourceRoot, const QString& folder);

/*
 * Feeds qtFileFilter pairs of "name|patterns" and compares the result with Qt's form, which puts
 * blanks between patterns and ";;" between entries.
 */
#include "platform/ui/FileFilter.h"

#include <gtest/gtest.h>

TEST(FileFilter, ConvertsScreenFiltersToQtFilters)
{
    // Patterns already shown in the name are replaced, so "HTML (*.html)|*.HTM" gives "HTML
    // (*.HTM)"; a trailing semicolon adds nothing, and "*.*" becomes "*".
    const std::vector<std::pair<QString, QString>> cases = {
        { "", "" },
        { "XLS|*.xls", "XLS (*.xls)" },
        { "Documents|*.TXT;*.RTF;*.CSV", "Documents (*.TXT *.RTF *.CSV)" },
        { "Crystal Reports (*.crs)|*.crs;", "Crystal Reports (*.crs)" },
        { "HTML (*.html)|*.HTM", "HTML (*.HTM)" },
        { "Release Notes (*.wri;*.pdf)|*.wri;*.pdf", "Release Notes (*.wri *.pdf)" },
        { "Text files (*.txt)|*.TXT|JCC files (*.JCC)|*.JCC|All files (*.*)|*.*",
            "Text files (*.TXT);;JCC files (*.JCC);;All files (*)" },
        { "XML|*.xml|HTML|*.html;*.htm", "XML (*.xml);;HTML (*.html *.htm)" },
        { "*.txt", "*.txt (*.txt)" },
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(qtFileFilter(filter), expected) << filter.toStdString();
}

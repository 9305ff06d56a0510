/*
 * Checks that rtfToPlainText turns rich text notes into plain text and returns a note that is not
 * rich text unchanged, braces included.
 */
#include "platform/report/RtfText.h"

#include <gtest/gtest.h>

using namespace report;

TEST(RtfText, NotesPrintAsTheirText)
{
    struct Case {
        QString rtf, text;
    };
    // Font tables, colours and the generator note leave no text, and a closing paragraph mark adds
    // no line break. The question mark after the 239 code is a fallback for readers without
    // Unicode and is dropped.
    const std::vector<Case> cases = {
        { "Plain note, not rich text {kept}", "Plain note, not rich text {kept}" },
        { R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}{\colortbl ;\red255\green0\blue0;})"
          R"(\viewkind4\pard\f0\fs20 Deliver to \b gate 2\b0\par Call \{site\} first\par})",
            "Deliver to gate 2\nCall {site} first" },
        { R"({\rtf1\ansi{\*\generator Riched20;}Caf\'e9 na\u239?ve\tab end})", "Caf\u00e9 na\u00efve end" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtfToPlainText(c.rtf), c.text);
}

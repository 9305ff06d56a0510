/*
 * Drives the memo dialog, plain and rich, through the edit widget found inside it. Text() applies
 * the length limit: plain text is cut to it, while rich text that is too long makes the call
 * throw.
 */
#include "platform/ui/MemoDialog.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/ui/RichText.h"

TEST(MemoDialog, F2ClosesWithTheTextKeptWithinItsLength)
{
    TMemoDialog dialog(QStringLiteral("POLine Description (F2 to Close)"), false, 10);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("POLine Description (F2 to Close)"));
    dialog.SetText(QStringLiteral(" "));
    auto* memo = dialog.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QStringLiteral("Rebar 12mm bent to shape"));
    // The limit of 10 keeps exactly "Rebar 12mm".
    EXPECT_EQ(dialog.Text(), QStringLiteral("Rebar 12mm"));
    dialog.show();
    QTest::keyClick(memo, Qt::Key_F2);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST(MemoDialog, RichTextIsStoredRichAndRefusedWhenItDoesNotFit)
{
    // A length of 0 sets no limit.
    TMemoDialog dialog(QStringLiteral("Edit Rich Text"), true, 0);
    dialog.SetText(QStringLiteral("Bolts"));
    auto* edit = dialog.findChild<QTextEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Bolts"));
    EXPECT_TRUE(IsStoredRichText(dialog.Text()));
    EXPECT_EQ(PlainTextOf(dialog.Text()), QStringLiteral("Bolts"));

    // "Bolts" has five characters, but its stored rich form is what counts, and that exceeds 20.
    TMemoDialog small(QStringLiteral("Edit Rich Text"), true, 20);
    small.SetText(QStringLiteral("Bolts"));
    EXPECT_THROW(small.Text(), Exception);
}

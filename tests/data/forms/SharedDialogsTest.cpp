/*
 * These tests drive three shared dialogs and the rich text helpers without user input: each sets a
 * dialog up through its methods, clicks or ticks its widgets, and reads back the result. The
 * destination dialog hands its result over in the global DestinationFolder, so its test clears
 * that first. The show/hide test follows a choice the whole way, from lines to ticks to the
 * visible flags of the columns.
 */
#include "data/Uutils.h"
#include "data/forms/UDestDlg.h"
#include "data/forms/UExportGrid.h"
#include "data/forms/UShowHide.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "platform/ui/Help.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Screenshot.h"
#include "tests/support/TestSupport.h"

TEST(DestDlg, OkStoresTheChosenFolderWithOneTrailingSeparator)
{
    const QString folder = testsupport::freshDir(QStringLiteral("exports"));
    DestinationFolder.clear();
    {
        // The dialog lives in its own block, so the value checked after it has outlasted the
        // dialog.
        TDestDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Destination"));
        dialog.SetFolder(folder);
        EXPECT_EQ(dialog.SelectedFolder(), folder);
        CaptureForReview(dialog, QStringLiteral("DestDlg"));
        // Rejecting comes first because DestinationFolder is still empty then; after accept() an
        // unwanted write on cancel would go unnoticed.
        dialog.reject();
        EXPECT_EQ(DestinationFolder, QString()) << "cancel keeps the last choice";
        dialog.accept();
    }
    EXPECT_EQ(DestinationFolder, folder + QStringLiteral("/"));

    // The root folder already ends in its separator, so a second one must not be added: "/" stays
    // "/" and does not become "//".
    TDestDlg root;
    root.SetFolder(QStringLiteral("/"));
    root.accept();
    EXPECT_EQ(DestinationFolder, QStringLiteral("/"));
}

TEST(ExportGridDialog, OffersClipboardAndHtmlFirst)
{
    TExportGridDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Grid"));
    EXPECT_EQ(dialog.ExportTo->title(), QStringLiteral("Export to "));
    EXPECT_EQ(dialog.FileFormat->title(), QStringLiteral("File Format"));
    EXPECT_EQ(dialog.Target(), ExportTarget::Clipboard);
    EXPECT_EQ(dialog.Format(), GridExportFormat::Html);
    dialog.SetTarget(ExportTarget::File);
    dialog.SetFormat(GridExportFormat::Sylk);
    EXPECT_EQ(dialog.Target(), ExportTarget::File);
    EXPECT_EQ(dialog.Format(), GridExportFormat::Sylk);

    // The viewer's lambda writes to topic by reference, so topic is declared first and outlives
    // the viewer. Starting at 0 shows whether the click reached the viewer at all.
    int topic = 0;
    const HelpViewerInstallation viewer([&](int context) { topic = context; });
    dialog.HelpBtn->click();
    EXPECT_EQ(topic, 8050);
    CaptureForReview(dialog, QStringLiteral("ExportGridDialog"));
}

TEST(ShowHideDialog, ShowsTheLabelsAndTicksAGroupTogether)
{
    // The number in each line is its group: job and costcode share 2 and so move together, while
    // itemcode and debitac stand alone.
    const std::vector<ShowHideLine> lines = ShowHideLines({
        { "itemcode", "Item Code", 1, true },
        { "job", "Job", 2, false },
        { "costcode", "Cost Code", 2, false },
        { "debitac", "Debit Account", 6, false },
    });
    TShowHide dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Show/Hide Columns"));
    dialog.SetLines(lines);
    // A fatal check, because item(row) returns null past the end and the code below dereferences
    // it.
    ASSERT_EQ(dialog.CheckList->count(), 4);
    QStringList shown;
    for (int row = 0; row < dialog.CheckList->count(); ++row) {
        shown << dialog.CheckList->item(row)->text();
        EXPECT_TRUE(dialog.CheckList->item(row)->flags() & Qt::ItemIsEnabled) << row;
    }
    EXPECT_EQ(shown, (QStringList { "Item Code", "Job", "Cost Code", "Debit Account" }));
    EXPECT_EQ(dialog.CheckList->item(2)->toolTip(), QStringLiteral("Shown and hidden together with Job"));

    // Ticking a later line of a group ticks the whole group; OK shows it.
    dialog.CheckList->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.CheckList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.CheckList->item(3)->checkState(), Qt::Unchecked);
    const std::vector<ShowHideLine> chosen = dialog.Lines();
    ASSERT_EQ(chosen.size(), 4u);
    EXPECT_EQ(chosen[1].text, lines[1].text);
    EXPECT_TRUE(chosen[1].checked);
    EXPECT_TRUE(chosen[2].checked);
    // The fields start as the dialog's lines did, with only itemcode visible, so a change in
    // visible can come only from applying the choice.
    std::vector<ColumnChoice> fields { { "itemcode", "Item Code", 1, true }, { "job", "Job", 2, false },
        { "costcode", "Cost Code", 2, false }, { "debitac", "Debit Account", 6, false } };
    ApplyShowHideChoice(fields, chosen);
    EXPECT_TRUE(fields[1].visible);
    EXPECT_TRUE(fields[2].visible);
    EXPECT_FALSE(fields[3].visible);
    CaptureForReview(dialog, QStringLiteral("ShowHide"));
}

TEST(RichTextToPlain, RichTextLosesItsMarkupAndPlainTextStays)
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<p><b>Bolts</b> M12</p><p>zinc &amp; <i>nuts</i></p>"));
    const QString stored = StoredRichText(document);
    EXPECT_TRUE(IsStoredRichText(stored));
    // The end of a paragraph becomes a line break, and the entity &amp; becomes a plain ampersand.
    EXPECT_EQ(RichTextToPlain(stored), QStringLiteral("Bolts M12\nzinc & nuts"));
    // Text that merely contains angle brackets or an ampersand is not taken for markup and comes
    // back unchanged.
    EXPECT_EQ(
        RichTextToPlain(QStringLiteral("<5mm> plain & simple")), QStringLiteral("<5mm> plain & simple"));
    EXPECT_EQ(RichTextToPlain(QString()), QString());
}

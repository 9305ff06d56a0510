// Notes and file links of a line (TAttachments) over the order line note and
// attachment files, and the note chooser.
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"

#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"

using namespace datafixture;

namespace {

// Key of the line under test, shared by the line record, its note and its links; lineId + 1, that
// is 42, stands for another line whose link must stay out of the dialog.
constexpr int lineId = 41;

// Links the dialog to real table files in a temporary folder. The in-memory line record is the
// master, the note and attachment tables are its details, and the dialog sees both through their
// data sources.
class AttachmentsTest : public ::testing::Test {
protected:
    // The line must be posted before a dialog opens, because its polineno is the master value the
    // detail tables follow. The empty data folder has to exist before records can be appended to
    // its files.
    void SetUp() override
    {
        // A global setting, so it is given a known value before a dialog is built; the note test
        // sets its text as plain text.
        UseRichText = false;
        line.AddFieldDef(QStringLiteral("polineno"), TFieldType::ftInteger);
        line.CreateDataSet();
        line.Append();
        line.FieldByName(QStringLiteral("polineno")).SetAsInteger(lineId);
        line.Post();
        CreateEmptyDataFolder(folder.path());
        database.SetDirectory(folder.path());
        AppendRecord(folder.path(), QStringLiteral("PODTATCH"),
            { { "polineno", lineId }, { "attachment", QStringLiteral("/srv/co/plan.pdf") } });
        AppendRecord(folder.path(), QStringLiteral("PODTATCH"),
            { { "polineno", lineId }, { "attachment", QStringLiteral("/srv/co/site.jpg") } });
        AppendRecord(folder.path(), QStringLiteral("PODTATCH"),
            { { "polineno", lineId }, { "attachment", QStringLiteral("/srv/co/plan.pdf") } });
        AppendRecord(folder.path(), QStringLiteral("PODTATCH"),
            { { "polineno", lineId + 1 }, { "attachment", QStringLiteral("/srv/co/plan.pdf") } });
    }

    // The dialog over one line's note (in noteFile) and attachments.
    std::unique_ptr<TAttachments> open(const QString& noteFile, const QString& noteField)
    {
        for (auto& [table, name] :
            { std::pair { &notes, noteFile }, std::pair { &files, QStringLiteral("PODTATCH") } }) {
            table->SetDatabase(&database);
            table->SetTableName(name);
            // Change-order notes are keyed by order and change order; the
            // test's one note needs no link.
            const bool byLine = name != QLatin1String("POVARDNT");
            // With polineno as both index and master field, a table shows just the records whose
            // polineno equals the line's 41.
            table->SetMasterSource(byLine ? &lineSource : nullptr);
            table->SetIndexFieldNames(byLine ? QStringLiteral("polineno") : QString());
            table->SetMasterFields(byLine ? QStringLiteral("polineno") : QString());
            table->Open();
        }
        // Note field, sources and network check are set before OpenSources, and show comes last,
        // since the text present when the dialog is shown is what Cancel goes back to.
        auto dialog = std::make_unique<TAttachments>();
        dialog->SetNoteField(noteField);
        dialog->NoteSource = &notesSource;
        dialog->AttachmentSource = &filesSource;
        dialog->IsNetworkFile = [this](const QString& path) { return path.startsWith(networkMount); };
        dialog->OpenSources();
        dialog->show();
        return dialog;
    }

    // Members are destroyed in reverse order: the sources go before the tables they point to, the
    // tables before the database, and the folder last. The dialog belongs to the test body, so it
    // is gone before them.
    QTemporaryDir folder;
    TtbDatabase database;
    TClientDataSet line;
    TDataSource lineSource { &line };
    TtbTable notes, files;
    TDataSource notesSource { &notes };
    TDataSource filesSource { &files };
    QString networkMount = QStringLiteral("/srv/");
    // Neither this nor the launcher is handed to the dialog. A test queues its answers before the
    // click that needs them and afterwards reads what was asked or launched.
    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
};

// A file outside the network mounts is linked only after the question; one
// on a network mount at once. No file chosen, or a path the field cannot
// hold, links nothing and says so.
TEST_F(AttachmentsTest, AddAsksAboutLocalFilesOnly)
{
    auto dialog = open(QStringLiteral("PODETNT"), QStringLiteral("POLineNote"));
    const QString question = QStringLiteral("The selected file appears to be in a local");

    script.openFile(QStringLiteral("/srv/co/quote.pdf"));
    dialog->AddClick();
    EXPECT_EQ(script.messages(), QStringList());

    // Both pairs are used up by a single AddClick: Cancel to the question brings the file choice
    // back, and Ok for the second file links it.
    script.openFile(QStringLiteral("/home/demo/photo.jpg")).answer(DialogButton::Cancel, question);
    script.openFile(QStringLiteral("/home/demo/photo2.jpg")).answer(DialogButton::Ok, question);
    dialog->AddClick();
    EXPECT_EQ(dialog->ListedFiles(),
        (QStringList { QStringLiteral("/srv/co/plan.pdf"), QStringLiteral("/srv/co/site.jpg"),
            QStringLiteral("/srv/co/plan.pdf"), QStringLiteral("/srv/co/quote.pdf"),
            QStringLiteral("/home/demo/photo2.jpg") }));

    script.openFile(std::nullopt);
    // 5 + 200 = 205 characters, more than the attachment field can hold.
    script.openFile(QStringLiteral("/srv/") + QString(200, QLatin1Char('x')));
    dialog->AddClick();
    dialog->AddClick();
    // The first two messages are the questions about the local files, so the comparison starts at
    // the third.
    EXPECT_EQ(script.messages().mid(2),
        (QStringList { QStringLiteral("Unable to add link to this item"),
            QStringLiteral("Unable to add link to this item") }));
    // Three links at the start plus quote.pdf and photo2.jpg. The browse state shows that the
    // refused path left no half-entered record behind.
    EXPECT_EQ(files.RecordCount(), 5);
    EXPECT_EQ(files.State(), TDataSetState::dsBrowse);
}

// One Delete removes every link to the selected file; Open hands the path to
// the desktop's launcher.
TEST_F(AttachmentsTest, DeleteRemovesEveryLinkToTheFileAndOpenUsesTheLauncher)
{
    auto dialog = open(QStringLiteral("PODETNT"), QStringLiteral("POLineNote"));
    // Nothing is selected after opening, so both clicks end in a message and no answer needs to be
    // queued.
    dialog->DeleteClick();
    dialog->OpenClick();
    EXPECT_EQ(script.messages(),
        (QStringList {
            QStringLiteral("Nothing selected to delete"), QStringLiteral("Unable to open this file") }));

    ASSERT_TRUE(dialog->SelectFile(QStringLiteral("/srv/co/plan.pdf")));
    dialog->OpenClick();
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().front().target, QStringLiteral("/srv/co/plan.pdf"));
    // The question names the file without its folder, although the link holds the full path.
    script.answer(
        DialogButton::Ok, QStringLiteral("Are you sure you want to delete the link\nto the file plan.pdf"));
    dialog->DeleteClick();
    EXPECT_EQ(dialog->ListedFiles(), QStringList { QStringLiteral("/srv/co/site.jpg") });
    // The other line's link to the same file stays.
    EXPECT_EQ(RecordCount(folder.path(), QStringLiteral("PODTATCH")), 2);
}

// OK on an order line note whose text was cleared deletes the note; a
// change-order line note is kept as edited. Cancel restores the text shown at
// opening.
TEST_F(AttachmentsTest, OkAndCancelOfTheNote)
{
    for (const char* file : { "PODETNT", "POVARDNT" }) {
        SCOPED_TRACE(file);
        const QString field = QLatin1String(file) == QLatin1String("PODETNT") ? QStringLiteral("polinenote")
                                                                              : QStringLiteral("povdnote");
        AppendRecord(folder.path(), QLatin1String(file),
            { { "polineno", lineId }, { field, QStringLiteral("Deliver to gate 3") } });
        auto dialog = open(QLatin1String(file), field);
        // The text is cleared in the field and in the memo, so both agree when OK decides between
        // deleting and keeping the note.
        notes.Edit();
        notes.FieldByName(field).SetAsString(QString());
        dialog->NoteMemo->setPlainText(QString());
        dialog->OKClick();
        EXPECT_EQ(RecordCount(folder.path(), QLatin1String(file)),
            QLatin1String(file) == QLatin1String("PODETNT") ? 0 : 1);
        // The next open call gives these same table objects another file name and master link, so
        // they are closed first.
        notes.Close();
        files.Close();
    }

    // Works on the change-order note that the loop's second pass left in the file with empty text.
    auto dialog = open(QStringLiteral("POVARDNT"), QStringLiteral("povdnote"));
    // Hiding and showing again makes "before", posted in between, the text to return to; otherwise
    // it would be the empty text found at the first show.
    dialog->hide();
    notes.First();
    notes.Edit();
    notes.FieldByName(QStringLiteral("povdnote")).SetAsString(QStringLiteral("before"));
    notes.Post();
    dialog->show();
    // This edit is left unposted, so Cancel has a pending change to undo.
    notes.Edit();
    notes.FieldByName(QStringLiteral("povdnote")).SetAsString(QStringLiteral("typed over"));
    dialog->CancelClick();
    EXPECT_EQ(notes.FieldByName(QStringLiteral("povdnote")).AsString(), QStringLiteral("before"));
}

// The list opens on row 0, and NoteIndex follows the current row without a further confirmation.
TEST(PONoteSelect, OffersTheHeaderNoteFirst)
{
    TPONoteSelect select;
    EXPECT_EQ(select.NoteIndex(), 0);
    select.Choices->setCurrentRow(1);
    EXPECT_EQ(select.NoteIndex(), 1);
}

}

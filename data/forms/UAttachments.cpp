/*
 * Edits a memo field and a list of linked file paths over two data sources that the caller
 * supplies. The note field and both sources must be set before OpenSources, which binds the
 * controls; showing the dialog then fills the file list and keeps a copy of the note for Cancel. A
 * link is written to its table as soon as it is added or deleted, while the note waits for OK.
 * ShowAttachments runs this sequence, and EditRecordAttachments wraps it for a note that is a
 * field of the record itself.
 */
#include "data/forms/UAttachments.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/forms/FormUtils.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/os/FileSystems.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MemoDialog.h"

namespace {

constexpr int helpContext = 94;
const QString attachmentField = QStringLiteral("attachment");
const QString addFailed = QStringLiteral("Unable to add link to this item");

// Goes by the extension alone, ignoring case: "scan.JPG" is a picture, "scan.png" is not.
bool isPicture(const QString& path)
{
    static const QStringList pictures = { QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("bmp"), QStringLiteral("ico"), QStringLiteral("emf"), QStringLiteral("wmf") };
    return pictures.contains(QFileInfo(path).suffix().toLower());
}

bool inEditing(const TDataSet& dataSet)
{
    return dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert;
}

}

TAttachments::TAttachments(QWidget* parent)
    : QDialog(parent)
    , IsNetworkFile(FileIsOnNetworkFileSystem)
    , Pages(new QTabWidget(this))
    , NoteMemo(new TDBMemo(this))
    , NoteRichEdit(new TDBRichEdit(this))
    , FileList(new QListWidget(this))
    , Preview(new QLabel(this))
    , OKBtn(new QPushButton(QStringLiteral("&OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("Change Order -  Notes and  Attachments "));
    setProperty("helpContext", helpContext);

    auto* notesPage = new QWidget(Pages);
    auto* notesLayout = new QVBoxLayout(notesPage);
    notesLayout->addWidget(NoteMemo);
    notesLayout->addWidget(NoteRichEdit);
    Pages->addTab(notesPage, QStringLiteral("Notes"));
    auto* richTextEditor = new QAction(QStringLiteral("Rich Text Editor"), NoteRichEdit);
    connect(
        richTextEditor, &QAction::triggered, this, [this] { guarded([this] { richTextEditorClick(); }); });
    // With this policy Qt builds the context menu from the widget's own actions, so the rich text
    // action added next is what the menu offers.
    NoteRichEdit->setContextMenuPolicy(Qt::ActionsContextMenu);
    NoteRichEdit->addAction(richTextEditor);

    auto* filesPage = new QWidget(Pages);
    auto* filesLayout = new QHBoxLayout(filesPage);
    FileList->setViewMode(QListView::IconMode);
    FileList->setResizeMode(QListView::Adjust);
    Preview->setScaledContents(true);
    Preview->setMinimumSize(160, 160);
    Preview->hide();
    auto* fileButtons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add ..."), filesPage);
    auto* open = new QPushButton(QStringLiteral("O&pen ..."), filesPage);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), filesPage);
    for (QPushButton* button : { add, open, remove })
        fileButtons->addWidget(button);
    fileButtons->addStretch();
    filesLayout->addWidget(FileList, 1);
    filesLayout->addWidget(Preview);
    filesLayout->addLayout(fileButtons);
    Pages->addTab(filesPage, QStringLiteral("File Links"));
    connect(add, &QPushButton::clicked, this, [this] { guarded([this] { AddClick(); }); });
    connect(open, &QPushButton::clicked, this, [this] { guarded([this] { OpenClick(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { guarded([this] { DeleteClick(); }); });
    connect(FileList, &QListWidget::itemClicked, this, &TAttachments::fileClicked);
    // A double click also counts as a click first, so a picture is previewed before it is opened.
    connect(FileList, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { OpenClick(); }); });

    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelClick(); }); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(helpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(520, 380);

    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F2, [this] { guarded([this] { OKClick(); }); });
    // QDialog's own Escape handling would reject without putting the old note back, so the key is
    // bound to the same handler as the Cancel button.
    keys->bind(Qt::Key_Escape, [this] { guarded([this] { CancelClick(); }); });
}

void TAttachments::SetNoteField(const QString& field) { noteField_ = field; }

TDataSet* TAttachments::notes() const { return NoteSource ? NoteSource->DataSet() : nullptr; }

TDataSet* TAttachments::attachments() const
{
    return AttachmentSource ? AttachmentSource->DataSet() : nullptr;
}

// Both note controls are bound to the same field whatever UseRichText says; showEvent decides
// which of them is visible. Datasets that are already open are left as they are, and missing ones
// are skipped.
void TAttachments::OpenSources()
{
    NoteMemo->SetDataSource(NoteSource);
    NoteMemo->SetDataField(noteField_);
    NoteRichEdit->SetDataSource(NoteSource);
    NoteRichEdit->SetDataField(noteField_);
    if (TDataSet* files = attachments(); files && !files->Active())
        files->Open();
    if (TDataSet* note = notes(); note && !note->Active())
        note->Open();
}

QString TAttachments::noteText() const
{
    TDataSet* note = notes();
    // A dataset without rows has nothing to read unless a row is being inserted, so a first note
    // that is still unsaved is read too. In the other cases the result is an empty string.
    if (note == nullptr || !note->Active() || (note->IsEmpty() && !inEditing(*note)))
        return QString();
    return note->FieldByName(noteField_).AsString();
}

void TAttachments::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Pages->setCurrentIndex(0);
    fillFileList();
    // CancelClick writes this copy back, so the note dataset must already be open here; otherwise
    // the copy would be empty.
    noteAtOpening_ = noteText();
    NoteRichEdit->setVisible(UseRichText);
    NoteMemo->setVisible(!UseRichText);
    if (UseRichText)
        NoteRichEdit->setFocus();
}

void TAttachments::fillFileList()
{
    FileList->clear();
    Preview->hide();
    TDataSet* files = attachments();
    if (files == nullptr || !files->Active())
        return;
    QFileIconProvider icons;
    // The walk moves the cursor of the caller's dataset, so its position is kept and bound
    // controls are held still until it is back. The bookmark is tested because there may be no row
    // to return to, as in an empty table.
    const TBookmark position = files->GetBookmark();
    files->DisableControls();
    for (files->First(); !files->Eof(); files->Next()) {
        const QString path = files->FieldByName(attachmentField).AsString();
        // The list shows the bare file name, while the full path in UserRole is what the other
        // methods work with. Two links to files of the same name in different folders therefore
        // look alike but stay distinct. Passing FileList as parent also adds the item to it.
        auto* item = new QListWidgetItem(icons.icon(QFileInfo(path)), QFileInfo(path).fileName(), FileList);
        item->setData(Qt::UserRole, path);
    }
    if (files->BookmarkValid(position))
        files->GotoBookmark(position);
    files->EnableControls();
}

QStringList TAttachments::ListedFiles() const
{
    QStringList paths;
    for (int i = 0; i < FileList->count(); ++i)
        paths << FileList->item(i)->data(Qt::UserRole).toString();
    return paths;
}

bool TAttachments::SelectFile(const QString& path)
{
    for (int i = 0; i < FileList->count(); ++i)
        if (FileList->item(i)->data(Qt::UserRole).toString() == path) {
            FileList->setCurrentRow(i);
            return true;
        }
    return false;
}

QString TAttachments::selectedPath() const
{
    const QListWidgetItem* item = FileList->currentItem();
    // The current item need not be a selected one, so both are tested. Callers take an empty
    // string as nothing selected.
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

void TAttachments::fileClicked(QListWidgetItem* item)
{
    const QString path = item->data(Qt::UserRole).toString();
    if (!isPicture(path)) {
        Preview->hide();
        return;
    }
    Preview->setPixmap(QPixmap(path));
    Preview->show();
}

void TAttachments::AddClick()
{
    try {
        std::optional<QString> chosen;
        // The loop ends with a file on the network or one the user accepts despite the warning.
        // Declining the warning opens the file dialog again; leaving the file dialog without a
        // choice throws and ends in the failure message below.
        for (;;) {
            chosen = dialogs().chooseOpenFile({ QStringLiteral("Attach a file"), {}, {}, {}, {} });
            if (!chosen)
                throw Exception(addFailed);
            // A file on a local disk is out of the other workstations' reach.
            if (IsNetworkFile(*chosen)
                || dialogs().confirmOkCancel(
                    QStringLiteral("The selected file appears to be in a local\n"
                                   "data folder and not accessible to other users.\n\n"
                                   "Do you want to attach the file anyway ?")))
                break;
        }
        TDataSet& files = *attachments();
        // A path cut to the field's size would link another file, or none.
        if (const int size = files.FieldByName(attachmentField).Size(); size > 0 && chosen->size() > size)
            throw Exception(addFailed);
        // The link is posted at once, so cancelling the dialog later does not take it back.
        files.Append();
        files.FieldByName(attachmentField).SetAsString(*chosen);
        files.Post();
    } catch (const EAbort&) {
        // Passed on ahead of the general handler, which would otherwise show the failure message
        // for a deliberate abort.
        throw;
    } catch (const std::exception&) {
        // A failure after Append leaves a half-filled row, which is dropped here. Failures before
        // it, such as no file chosen, find the dataset not editing, hence the state test.
        if (TDataSet* files = attachments(); files && inEditing(*files))
            files->Cancel();
        dialogs().showMessage(addFailed);
        return;
    }
    fillFileList();
}

void TAttachments::OpenClick()
{
    const QString path = selectedPath();
    if (path.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Unable to open this file"));
        return;
    }
    try {
        desktopLauncher().openDocument(path);
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Unable to open this file"));
    }
}

// Removes link rows, not the file on disk. Declining the question ends the click through EAbort
// with nothing changed.
void TAttachments::DeleteClick()
{
    const QString path = selectedPath();
    if (path.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Nothing selected to delete"));
        return;
    }
    if (!dialogs().confirmOkCancel(QStringLiteral("Are you sure you want to delete the link\nto the file ")
            + QFileInfo(path).fileName()))
        throw EAbort();
    TDataSet& files = *attachments();
    files.First();
    while (!files.Eof()) {
        // Deleting makes the following row current, so Next is called only when nothing was
        // deleted; otherwise the row after each hit would be skipped. Each link with this path
        // goes: of the rows A, B, B, C with B selected, A and C remain.
        if (files.FieldByName(attachmentField).AsString() == path)
            files.Delete();
        else
            files.Next();
    }
    fillFileList();
}

void TAttachments::OKClick()
{
    TDataSet* note = notes();
    // A note that is not in edit or insert state has nothing to store, and the dialog just closes
    // with OK.
    if (note && inEditing(*note)) {
        // Typing can be in the visible control only, so that one is written to the field before
        // its text is judged.
        if (UseRichText)
            NoteRichEdit->UpdateRecord();
        else
            NoteMemo->UpdateRecord();
        // Emptiness is judged without formatting, so rich text holding nothing but markup and
        // spaces counts as empty. An empty note outside PODETNT stays in edit state when the
        // dialog closes; EditRecordAttachments posts it afterwards.
        const QString plain = RichTextToPlain(note->FieldByName(noteField_).AsString());
        if (!plain.trimmed().isEmpty()) {
            note->Post();
        } else if (auto* table = dynamic_cast<TtbTable*>(note); table
                   && QFileInfo(table->TableName())
                          .fileName()
                          .startsWith(QLatin1String("PODETNT"), Qt::CaseInsensitive)) {
            // An order line keeps no empty note.
            if (note->State() == TDataSetState::dsInsert)
                note->Cancel();
            else
                note->Delete();
        }
    }
    accept();
}

void TAttachments::CancelClick()
{
    // Puts back the text from the time of opening but leaves the dataset in its edit state; ending
    // the edit is up to the caller, as EditRecordAttachments does.
    if (TDataSet* note = notes(); note && inEditing(*note))
        note->FieldByName(noteField_).SetAsString(noteAtOpening_);
    reject();
}

void TAttachments::richTextEditorClick()
{
    TDataSet* note = notes();
    if (note == nullptr)
        return;
    // Writes pending typing to the field first, so the editor starts from the text as it stands on
    // the screen.
    NoteRichEdit->UpdateRecord();
    TMemoDialog editor(QStringLiteral("Edit Rich Text"), true, note->FieldByName(noteField_).Size(), this);
    editor.SetText(note->FieldByName(noteField_).AsString());
    if (editor.exec() != QDialog::Accepted)
        return;
    // The field can be written only in an edit state. Nothing is posted here, so OKClick still
    // stores the new text and CancelClick still undoes it.
    note->Edit();
    note->FieldByName(noteField_).SetAsString(editor.Text());
}

bool ShowAttachments(QWidget* parent, TDataSource& notes, TDataSource& files, const QString& noteField,
    const QString& caption, const std::function<int(QDialog&)>& runDialog)
{
    // The dialog is a local object, so runDialog must not return before the dialog has ended.
    TAttachments dialog(parent);
    dialog.SetNoteField(noteField);
    dialog.NoteSource = &notes;
    dialog.AttachmentSource = &files;
    dialog.OpenSources();
    dialog.setWindowTitle(caption);
    return runDialog(dialog) == QDialog::Accepted;
}

bool EditRecordAttachments(QWidget* parent, TDataSource& record, TDataSource& files, const QString& noteField,
    const QString& caption, const std::function<int(QDialog&)>& runDialog)
{
    TDataSet& set = *record.DataSet();
    // A record the caller already has in edit or insert keeps that state.
    if (set.State() == TDataSetState::dsBrowse)
        set.Edit();
    const bool accepted = ShowAttachments(parent, record, files, noteField, caption, runDialog);
    // The dialog may have stored the record already (a file link added).
    if (set.State() != TDataSetState::dsEdit)
        return accepted;
    if (accepted)
        set.Post();
    else
        set.Cancel();
    return accepted;
}

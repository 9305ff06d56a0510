#pragma once
// TAttachments: the note of a document or line and the files linked to it,
// over a note table and an attachment table that the caller supplies already
// restricted to its document or line (master link). Two pages: "Notes" (a
// rich-text or plain memo bound to the caller's note field) and "File Links"
// (one icon per linked file; pictures show in a preview).
//
// Use: create, SetNoteField, point NoteSource and AttachmentSource at the
// caller's tables, OpenSources, set the caption, show modally.

#include <functional>

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class TDataSet;
class TDataSource;
class TDBMemo;
class TDBRichEdit;

class TAttachments final : public QDialog {
    Q_OBJECT
public:
    explicit TAttachments(QWidget* parent = nullptr);

    void SetNoteField(const QString& field);
    TDataSource* NoteSource = nullptr;
    TDataSource* AttachmentSource = nullptr;
    // Binds the editors and opens the attachment table, then the note table.
    void OpenSources();

    // "&Add ...": links a chosen file; a file outside any network file system
    // is linked only after the user agreed.
    void AddClick();
    // "O&pen ..." or a double click: the selected file with the desktop's program.
    void OpenClick();
    // "&Delete": removes every link to the selected file.
    void DeleteClick();
    void OKClick();
    void CancelClick();
    // Selects the entry of path in the file list; false when it is not there.
    bool SelectFile(const QString& path);
    // The paths of the file list, in table order.
    QStringList ListedFiles() const;

    // Whether a file is on a network file system (FileIsOnNetworkFileSystem).
    std::function<bool(const QString& path)> IsNetworkFile;

    QTabWidget* Pages = nullptr;
    TDBMemo* NoteMemo = nullptr;
    TDBRichEdit* NoteRichEdit = nullptr;
    QListWidget* FileList = nullptr;
    QLabel* Preview = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFileList();
    void fileClicked(QListWidgetItem* item);
    QString selectedPath() const;
    TDataSet* notes() const;
    TDataSet* attachments() const;
    QString noteText() const;
    void richTextEditorClick();

    QString noteField_;
    QString noteAtOpening_;
};

// Shows the note (noteField of the current record of notes) and the file
// links of files in TAttachments titled caption, through runDialog; whether
// it ended with OK.
bool ShowAttachments(QWidget* parent, TDataSource& notes, TDataSource& files, const QString& noteField,
    const QString& caption, const std::function<int(QDialog&)>& runDialog);

// The same for a note kept on the record itself (a document or line): the
// record is put into edit first; when the dialog ends, an OK stores it and a
// Cancel drops its changes. Whether it ended with OK.
bool EditRecordAttachments(QWidget* parent, TDataSource& record, TDataSource& files, const QString& noteField,
    const QString& caption, const std::function<int(QDialog&)>& runDialog);

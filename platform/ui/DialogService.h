#pragma once
// platform/ui: the window layer every screen is built on.
//
// The dialog service is the one way the program talks to the user outside its
// own windows: every message box, question, input box, file or folder chooser
// and printer choice goes through the installed DialogService. The program
// installs QtDialogService (real Qt dialogs); tests install a
// ScriptedDialogService that answers from a script and records what was shown.
// Business code never opens a QMessageBox or QFileDialog itself.
//
// The application class (QzApplication) and the application-wide exception
// hook (ApplicationErrors.h) complete the layer's start-up part.

#include <optional>

#include <QFlags>
#include <QString>

// The icon and default caption of a message box.
enum class MessageKind {
    Plain, // no icon, the application's title as caption
    Information,
    Warning,
    Error,
    Confirmation, // a question mark
};

enum class DialogButton {
    None = 0,
    Ok = 0x01,
    Cancel = 0x02,
    Yes = 0x04,
    No = 0x08,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

struct MessageRequest {
    MessageKind kind = MessageKind::Plain;
    // Line breaks may be "\r", "\n" or "\r\n"; they are kept as given (the
    // real service shows each as a new line).
    QString text;
    // Empty: the caption of the kind ("Information", "Warning", "Error",
    // "Confirm"; the application's title for Plain).
    QString caption;
    DialogButtons buttons = DialogButton::Ok;
    // None: the first of Yes, Ok, Abort, Retry, Ignore, No, Cancel that the box has.
    DialogButton defaultButton = DialogButton::None;
    // Not 0: the box also has a Help button, which shows this help topic and
    // leaves the box open for the answer.
    int helpContext = 0;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString defaultText;
    bool password = false; // the typed text is not shown
};

// Filters use the form "Documents|*.TXT;*.RTF|All files|*.*": pairs of a
// description and ";"-separated patterns, all separated by "|". Patterns
// match regardless of case.
struct FileRequest {
    QString caption;
    QString startFolder;
    QString fileName; // proposed name (save) or preselected file (open)
    QString filter;
    QString defaultExtension; // without dot; added by the save chooser when the name has none
};

struct FolderRequest {
    QString caption;
    QString startFolder;
};

// The printer set-up a print run starts from and gets back. Page numbers are
// 1-based; 0 in both means "all pages". orientation and pageSize hold the
// QPageLayout::Orientation and QPageSize::PageSizeId values, paperSource the
// QPrinter::PaperSource value; unset means the printer's own setting.
struct PrinterChoice {
    QString printerName; // empty: the system's default printer
    int copies = 1;
    int fromPage = 0;
    int toPage = 0;
    bool collate = false;
    std::optional<int> orientation;
    std::optional<int> pageSize;
    std::optional<int> paperSource;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Shows a message box and waits for the user. Returns the pressed button,
    // one of request.buttons (the escape button, Cancel or No, when the box is
    // closed otherwise; Ok for a box with only Ok).
    virtual DialogButton message(const MessageRequest& request) = 0;

    // An input box. Returns the text, or nothing when cancelled.
    virtual std::optional<QString> inputText(const InputRequest& request) = 0;

    // Choosers. Each returns the chosen absolute path, or nothing when
    // cancelled. The open chooser accepts only existing files; the save
    // chooser does not ask about overwriting (callers ask their own question).
    virtual std::optional<QString> chooseOpenFile(const FileRequest& request) = 0;
    virtual std::optional<QString> chooseSaveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> chooseFolder(const FolderRequest& request) = 0;

    // The system's printer dialog, started from choice. Returns true and the
    // user's choice in choice when confirmed; false leaves choice unchanged.
    virtual bool choosePrinter(PrinterChoice& choice) = 0;

    // Shorthands for the boxes the screens use most.
    void showMessage(const QString& text); // plain box, OK
    void information(const QString& text);
    void warning(const QString& text);
    void error(const QString& text);
    DialogButton ask(MessageKind kind, const QString& text, DialogButtons buttons,
        DialogButton defaultButton = DialogButton::None);
    // True when the user answered Yes / OK.
    bool confirmYesNo(const QString& text, MessageKind kind = MessageKind::Confirmation);
    bool confirmOkCancel(const QString& text, MessageKind kind = MessageKind::Confirmation);
    // The classic input box: returns defaultText when cancelled.
    QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText);
};

// The installed service. Throws std::logic_error when none is installed (the
// program installs one in main(), tests install a scripted one), so that no
// test ever opens a real dialog by accident.
DialogService& dialogs();

// Installs a service for the lifetime of this object and puts the previous
// one back when it ends. Installations nest in the order they are made.
class DialogServiceInstallation final {
public:
    explicit DialogServiceInstallation(DialogService& service);
    ~DialogServiceInstallation();
    DialogServiceInstallation(const DialogServiceInstallation&) = delete;
    DialogServiceInstallation& operator=(const DialogServiceInstallation&) = delete;

private:
    DialogService* previous_ = nullptr;
};

// The program's title ("Purchasing"), the caption of plain messages. It is
// kept here rather than as the application's display name, which the system
// would append to every window title ("Confirm - Purchasing"). Default: the
// application's display name.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The caption a box of that kind shows when the request gives none.
QString defaultCaption(MessageKind kind);

// The button a box with these buttons starts on when the request names none.
DialogButton defaultButtonOf(DialogButtons buttons);

// Names for diagnostics and test output: "Yes", "Yes/No", "Warning".
QString buttonName(DialogButton button);
QString buttonNames(DialogButtons buttons);
QString kindName(MessageKind kind);

#pragma once
// The dialog service of tests: it answers from a script and records every
// dialog it was asked to show.
//
// Messages with only an OK button need no script: they are recorded and
// answered OK. Every other dialog (a question, an input box, a chooser, the
// printer dialog) takes the next step of the script, in order; a question may
// instead be answered by a rule that matches its text. A dialog the script
// does not expect, a step of the wrong kind, a reply the box does not offer or
// a text that does not match is a failure: it is recorded in failures() and
// thrown as UnexpectedDialog, which a test reports as an exception escaping
// its body with the failure text as description.
//
// While it lives, the scripted service is the installed one (dialogs()).

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QStringList>

#include "platform/ui/DialogService.h"

// Not derived from Exception on purpose: screens that catch the program's own
// errors must not swallow a broken test script.
class UnexpectedDialog final : public std::logic_error {
public:
    explicit UnexpectedDialog(const QString& description);
};

enum class DialogRequestKind { Message, Input, OpenFile, SaveFile, Folder, Printer };

// One dialog as it was shown, with the reply it got.
struct ShownDialog {
    DialogRequestKind request = DialogRequestKind::Message;
    MessageKind kind = MessageKind::Plain; // messages only
    QString caption;
    QString title; // messages only: what the box's title bar shows, its caption or its kind's default
    QString text; // message text or input prompt
    DialogButtons buttons; // messages only
    int helpContext = 0; // messages only: the topic of the box's Help button
    QString filter; // choosers only, as given
    QString startFolder; // choosers only
    QString reply; // button name, text or path; empty when cancelled
};

class ScriptedDialogService final : public DialogService {
public:
    ScriptedDialogService();
    ~ScriptedDialogService() override;

    // The next question gets reply. With expectedText, the question's text
    // must contain it (case-sensitive), which pins the order of questions.
    ScriptedDialogService& answer(DialogButton reply, const QString& expectedText = {});
    // Every question containing textFragment gets reply, however often it
    // comes and ahead of the ordered answers.
    ScriptedDialogService& answerEvery(const QString& textFragment, DialogButton reply);
    // The next input box gets text; nothing = Cancel.
    ScriptedDialogService& input(std::optional<QString> text);
    ScriptedDialogService& openFile(std::optional<QString> path);
    ScriptedDialogService& saveFile(std::optional<QString> path);
    ScriptedDialogService& folder(std::optional<QString> path);
    ScriptedDialogService& printer(std::optional<PrinterChoice> choice);

    DialogButton message(const MessageRequest& request) override;
    std::optional<QString> inputText(const InputRequest& request) override;
    std::optional<QString> chooseOpenFile(const FileRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileRequest& request) override;
    std::optional<QString> chooseFolder(const FolderRequest& request) override;
    bool choosePrinter(PrinterChoice& choice) override;

    const std::vector<ShownDialog>& shown() const { return shown_; }
    // The texts of every message box and question, in order.
    QStringList messages() const;
    // Descriptions of every failure so far (normally empty).
    QStringList failures() const { return failures_; }
    // Scripted steps not used yet (answerEvery rules excluded).
    int pendingSteps() const { return static_cast<int>(steps_.size()); }

private:
    struct Step {
        DialogRequestKind request = DialogRequestKind::Message;
        DialogButton button = DialogButton::None;
        QString expectedText;
        std::optional<QString> value;
        std::optional<PrinterChoice> printerChoice;
    };
    struct Rule {
        QString fragment;
        DialogButton button = DialogButton::None;
    };

    ScriptedDialogService& addValueStep(DialogRequestKind request, std::optional<QString> value);
    Step takeStep(DialogRequestKind request, const QString& description);
    std::optional<QString> chooser(
        DialogRequestKind request, const QString& caption, const QString& filter, const QString& startFolder);
    [[noreturn]] void fail(const QString& description);

    DialogServiceInstallation installation_;
    std::deque<Step> steps_;
    std::vector<Rule> rules_;
    std::vector<ShownDialog> shown_;
    QStringList failures_;
};

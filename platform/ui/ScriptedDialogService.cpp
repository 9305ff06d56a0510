/*
 * Plays back a prepared list of replies to dialog requests and keeps a record of what was asked.
 * The setup methods queue typed steps or add text rules, and return the object so that calls can
 * be chained. A request is appended to shown_, its reply comes from a rule or from the front of
 * the step queue through takeStep, and that reply is filled into the last record. Mismatches end
 * in fail, which notes the description and throws. Steps must be queued before the dialogs that
 * use them are requested.
 */
#include "platform/ui/ScriptedDialogService.h"

namespace {

QString requestName(DialogRequestKind request)
{
    switch (request) {
    case DialogRequestKind::Message:
        return QStringLiteral("question");
    case DialogRequestKind::Input:
        return QStringLiteral("input box");
    case DialogRequestKind::OpenFile:
        return QStringLiteral("open-file chooser");
    case DialogRequestKind::SaveFile:
        return QStringLiteral("save-file chooser");
    case DialogRequestKind::Folder:
        return QStringLiteral("folder chooser");
    case DialogRequestKind::Printer:
        return QStringLiteral("printer dialog");
    }
    return QString();
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}

UnexpectedDialog::UnexpectedDialog(const QString& description)
    : std::logic_error(description.toStdString())
{
}

ScriptedDialogService::ScriptedDialogService()
    : installation_(*this)
{
}

ScriptedDialogService::~ScriptedDialogService() = default;

ScriptedDialogService& ScriptedDialogService::answer(DialogButton reply, const QString& expectedText)
{
    steps_.push_back({ DialogRequestKind::Message, reply, expectedText, std::nullopt, std::nullopt });
    return *this;
}

ScriptedDialogService& ScriptedDialogService::answerEvery(const QString& textFragment, DialogButton reply)
{
    rules_.push_back({ textFragment, reply });
    return *this;
}

ScriptedDialogService& ScriptedDialogService::input(std::optional<QString> text)
{
    return addValueStep(DialogRequestKind::Input, std::move(text));
}

ScriptedDialogService& ScriptedDialogService::openFile(std::optional<QString> path)
{
    return addValueStep(DialogRequestKind::OpenFile, std::move(path));
}

ScriptedDialogService& ScriptedDialogService::saveFile(std::optional<QString> path)
{
    return addValueStep(DialogRequestKind::SaveFile, std::move(path));
}

ScriptedDialogService& ScriptedDialogService::folder(std::optional<QString> path)
{
    return addValueStep(DialogRequestKind::Folder, std::move(path));
}

ScriptedDialogService& ScriptedDialogService::printer(std::optional<PrinterChoice> choice)
{
    // A printer step keeps its reply in printerChoice; button and value stay unset because
    // choosePrinter does not read them.
    steps_.push_back({ DialogRequestKind::Printer, DialogButton::None, {}, std::nullopt, std::move(choice) });
    return *this;
}

ScriptedDialogService& ScriptedDialogService::addValueStep(DialogRequestKind request, std::optional<QString> value)
{
    // Shared by the input box and the file and folder choosers: their reply is one optional
    // string, and nullopt stands for Cancel.
    steps_.push_back({ request, DialogButton::None, {}, std::move(value), std::nullopt });
    return *this;
}

DialogButton ScriptedDialogService::message(const MessageRequest& request)
{
    ShownDialog shown;
    shown.request = DialogRequestKind::Message;
    shown.kind = request.kind;
    shown.caption = request.caption;
    shown.title = request.caption.isEmpty() ? defaultCaption(request.kind) : request.caption;
    shown.text = request.text;
    shown.buttons = request.buttons;
    shown.helpContext = request.helpContext;

    // Only a set of exactly Ok is a plain message. Ok together with another button is a question
    // and needs a rule or a step.
    const bool isQuestion = request.buttons != DialogButtons(DialogButton::Ok);
    if (!isQuestion) {
        shown.reply = buttonName(DialogButton::Ok);
        shown_.push_back(shown);
        return DialogButton::Ok;
    }

    // The three values go in with one arg call, so a "%1" inside the message text is not replaced
    // by mistake.
    const QString description
        = QStringLiteral("(%1, %2) %3")
              .arg(kindName(request.kind), buttonNames(request.buttons), quoted(request.text));
    // Recorded before a reply is looked for, so a question that fails still appears in shown() and
    // messages(), with an empty reply.
    shown_.push_back(shown);

    DialogButton reply = DialogButton::None;
    // Rules are tried in the order they were added and the first match wins: with "Delete" added
    // before "Delete order", a text containing "Delete order" gets the reply of "Delete". A
    // question settled here leaves the step queue untouched.
    for (const Rule& rule : rules_) {
        if (request.text.contains(rule.fragment)) {
            reply = rule.button;
            break;
        }
    }
    // None doubles as the mark for "no rule answered", so a matching rule that holds None also
    // falls through to the queue.
    if (reply == DialogButton::None) {
        const Step step = takeStep(DialogRequestKind::Message, description);
        // An empty expectedText accepts whichever question comes. The step has already left the
        // queue, so a mismatch uses it up.
        if (!step.expectedText.isEmpty() && !request.text.contains(step.expectedText))
            fail(QStringLiteral("Question %1 came where the script expected one containing %2")
                     .arg(description, quoted(step.expectedText)));
        reply = step.button;
    }
    // Checked for replies from rules as well as from steps.
    if (!request.buttons.testFlag(reply))
        fail(QStringLiteral("The script answers %1 to question %2, which has no such button")
                 .arg(buttonName(reply), description));

    shown_.back().reply = buttonName(reply);
    return reply;
}

std::optional<QString> ScriptedDialogService::inputText(const InputRequest& request)
{
    ShownDialog shown;
    shown.request = DialogRequestKind::Input;
    shown.caption = request.caption;
    shown.text = request.prompt;
    shown_.push_back(shown);
    const Step step = takeStep(DialogRequestKind::Input, quoted(request.prompt));
    // Cancel and an accepted empty text both leave an empty reply in the record; only the returned
    // optional tells them apart.
    shown_.back().reply = step.value.value_or(QString());
    return step.value;
}

std::optional<QString> ScriptedDialogService::chooseOpenFile(const FileRequest& request)
{
    return chooser(DialogRequestKind::OpenFile, request.caption, request.filter, request.startFolder);
}

std::optional<QString> ScriptedDialogService::chooseSaveFile(const FileRequest& request)
{
    return chooser(DialogRequestKind::SaveFile, request.caption, request.filter, request.startFolder);
}

std::optional<QString> ScriptedDialogService::chooseFolder(const FolderRequest& request)
{
    return chooser(DialogRequestKind::Folder, request.caption, QString(), request.startFolder);
}

bool ScriptedDialogService::choosePrinter(PrinterChoice& choice)
{
    ShownDialog shown;
    shown.request = DialogRequestKind::Printer;
    shown.text = choice.printerName;
    shown_.push_back(shown);
    const Step step = takeStep(DialogRequestKind::Printer, quoted(choice.printerName));
    // A step without a choice means Cancel: the caller's choice is left as it was.
    if (!step.printerChoice)
        return false;
    choice = *step.printerChoice;
    // The record now holds both names: text has the printer offered at the start, reply the one
    // the script picked.
    shown_.back().reply = choice.printerName;
    return true;
}

std::optional<QString> ScriptedDialogService::chooser(
    DialogRequestKind request, const QString& caption, const QString& filter, const QString& startFolder)
{
    ShownDialog shown;
    shown.request = request;
    shown.caption = caption;
    shown.filter = filter;
    shown.startFolder = startFolder;
    // The record has to be in place before takeStep, which may throw; takeStep adds no records, so
    // back() below is still this one.
    shown_.push_back(shown);
    const QString description
        = QStringLiteral("%1 in %2 with filter %3").arg(quoted(caption), quoted(startFolder), quoted(filter));
    const Step step = takeStep(request, description);
    shown_.back().reply = step.value.value_or(QString());
    return step.value;
}

QStringList ScriptedDialogService::messages() const
{
    QStringList texts;
    for (const ShownDialog& shown : shown_) {
        if (shown.request == DialogRequestKind::Message)
            texts << shown.text;
    }
    return texts;
}

ScriptedDialogService::Step ScriptedDialogService::takeStep(
    DialogRequestKind request, const QString& description)
{
    if (steps_.empty())
        fail(QStringLiteral("Unexpected %1 %2: the script has no step left")
                 .arg(requestName(request), description));
    // The queue is strictly ordered: a step of another kind is neither skipped nor removed, so
    // pendingSteps() still counts it after this failure.
    if (steps_.front().request != request)
        fail(QStringLiteral("Unexpected %1 %2: the script's next step is for a %3")
                 .arg(requestName(request), description, requestName(steps_.front().request)));
    // Copied out first, because pop_front destroys the element.
    Step step = steps_.front();
    steps_.pop_front();
    return step;
}

void ScriptedDialogService::fail(const QString& description)
{
    // Noted before the throw, so the failure stays visible in failures() even if some code catches
    // the exception.
    failures_ << description;
    throw UnexpectedDialog(description);
}

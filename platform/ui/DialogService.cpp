/*
 * Builds the shorthand message boxes on the service's virtual calls and holds the pointer through
 * which callers reach the service in use. A shorthand fills a request and passes it to message()
 * or inputText(), so a service implements the virtual calls only. Installation objects swap the
 * pointer and later put the earlier one back. The remaining functions turn kinds and buttons into
 * captions, defaults and names, and share one button order.
 */
#include "platform/ui/DialogService.h"

#include <array>
#include <stdexcept>

#include <QGuiApplication>
#include <QStringList>

namespace {

// Not owned: only the address is kept, so a service has to outlive its installation.
DialogService* installedService = nullptr;

// Display order of the buttons, which is also the order in which the first one
// present becomes the default.
constexpr std::array buttonOrder = {
    DialogButton::Yes,
    DialogButton::Ok,
    DialogButton::Abort,
    DialogButton::Retry,
    DialogButton::Ignore,
    DialogButton::No,
    DialogButton::Cancel,
};

}

void DialogService::showMessage(const QString& text)
{
    // The values fill MessageRequest in member order: kind, text, caption, buttons, default
    // button. helpContext is left out and keeps its 0, so the box has no Help button.
    message({ MessageKind::Plain, text, {}, DialogButton::Ok, DialogButton::None });
}

void DialogService::information(const QString& text)
{
    message({ MessageKind::Information, text, {}, DialogButton::Ok, DialogButton::None });
}

void DialogService::warning(const QString& text)
{
    message({ MessageKind::Warning, text, {}, DialogButton::Ok, DialogButton::None });
}

void DialogService::error(const QString& text)
{
    message({ MessageKind::Error, text, {}, DialogButton::Ok, DialogButton::None });
}

DialogButton DialogService::ask(
    MessageKind kind, const QString& text, DialogButtons buttons, DialogButton defaultButton)
{
    return message({ kind, text, {}, buttons, defaultButton });
}

bool DialogService::confirmYesNo(const QString& text, MessageKind kind)
{
    // Any answer other than Yes counts as a refusal, including the escape button returned for a
    // box closed otherwise.
    return ask(kind, text, DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
}

bool DialogService::confirmOkCancel(const QString& text, MessageKind kind)
{
    return ask(kind, text, DialogButton::Ok | DialogButton::Cancel) == DialogButton::Ok;
}

QString DialogService::inputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    // A cancelled box and a confirmed, unchanged default give the same result; a caller that must
    // tell them apart uses inputText(). A text the user emptied and confirmed comes back empty,
    // not as the default.
    return inputText({ caption, prompt, defaultText, false }).value_or(defaultText);
}

DialogService& dialogs()
{
    if (!installedService)
        throw std::logic_error("No dialog service is installed");
    return *installedService;
}

DialogServiceInstallation::DialogServiceInstallation(DialogService& service)
    : previous_(installedService)
{
    // previous_ has already taken the old pointer in the initializer list. Nested installations
    // must end in reverse order, or a destructor would bring back a service whose installation is
    // over.
    installedService = &service;
}

DialogServiceInstallation::~DialogServiceInstallation() { installedService = previous_; }

namespace {

QString applicationTitle;

}

QString ApplicationTitle()
{
    // The fallback is looked up on each call, so a display name set later still counts, and
    // setting an empty title returns to it.
    return applicationTitle.isEmpty() ? QGuiApplication::applicationDisplayName() : applicationTitle;
}

void SetApplicationTitle(const QString& title) { applicationTitle = title; }

QString defaultCaption(MessageKind kind)
{
    if (kind == MessageKind::Plain)
        return ApplicationTitle();
    // The caption differs from the kind's diagnostic name, "Confirmation", so this case must come
    // before the kindName() fallback.
    if (kind == MessageKind::Confirmation)
        return QStringLiteral("Confirm");
    return kindName(kind);
}

DialogButton defaultButtonOf(DialogButtons buttons)
{
    // The array's order decides, not the flag values: for Ok, Cancel and Yes together the result
    // is Yes, although Ok has the lowest bit.
    for (DialogButton button : buttonOrder) {
        if (buttons.testFlag(button))
            return button;
    }
    return DialogButton::None;
}

QString buttonName(DialogButton button)
{
    switch (button) {
    case DialogButton::Ok:
        return QStringLiteral("OK");
    case DialogButton::Cancel:
        return QStringLiteral("Cancel");
    case DialogButton::Yes:
        return QStringLiteral("Yes");
    case DialogButton::No:
        return QStringLiteral("No");
    case DialogButton::Abort:
        return QStringLiteral("Abort");
    case DialogButton::Retry:
        return QStringLiteral("Retry");
    case DialogButton::Ignore:
        return QStringLiteral("Ignore");
    case DialogButton::None:
        // None shares the return below the switch, as would a value that has no case here.
        break;
    }
    return QStringLiteral("None");
}

QString buttonNames(DialogButtons buttons)
{
    QStringList names;
    // Cancel | Yes gives "Yes/Cancel", whatever order the caller wrote. An empty set gives an
    // empty string, not "None".
    for (DialogButton button : buttonOrder) {
        if (buttons.testFlag(button))
            names << buttonName(button);
    }
    return names.join(QLatin1Char('/'));
}

QString kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Warning:
        return QStringLiteral("Warning");
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmation");
    case MessageKind::Plain:
        break;
    }
    return QStringLiteral("Plain");
}

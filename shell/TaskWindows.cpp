/*
 * Keeps two tables of window factories by class name, one for task windows and one for windows
 * opened on a record, and runs the windows they create modally. Windows that are dialogs run as
 * they are; a plain widget gets either an event loop of its own or a holder dialog around it.
 * Registration has to come before the first opening, because an unknown class name throws.
 */
#include "shell/TaskWindows.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

#include "data/forms/FormPlacement.h"
#include "data/forms/UAddIVItem.h"
#include "platform/core/Errors.h"
#include "shell/UserRights.h"

namespace {

QHash<QString, TaskWindowFactory>& factories()
{
    // Created on first use, so factories can be registered from static initialisers in any order.
    static QHash<QString, TaskWindowFactory> registered;
    return registered;
}

QHash<QString, RecordWindowFactory>& recordFactories()
{
    static QHash<QString, RecordWindowFactory> registered;
    return registered;
}

Exception notCreated(const QString& windowClass)
{
    return Exception(QStringLiteral("The window ") + windowClass + QStringLiteral(" could not be created."));
}

}

void RegisterTaskWindow(const QString& windowClass, TaskWindowFactory factory)
{
    if (factory)
        factories().insert(windowClass, std::move(factory));
    else
        factories().remove(windowClass);
}

TaskWindowFactory FindTaskWindow(const QString& windowClass) { return factories().value(windowClass); }

QWidget* CreateRegisteredWindow(const QString& windowClass, QWidget* owner)
{
    // Works on a copy of the factory, so a change to the table while the window is being created
    // does not affect this call.
    const TaskWindowFactory factory = FindTaskWindow(windowClass);
    if (!factory)
        throw Exception(QStringLiteral("No window is registered for ") + windowClass + QLatin1Char('.'));
    QWidget* window = factory(owner);
    if (window == nullptr)
        throw notCreated(windowClass);
    return window;
}

void ShowTaskWindowModally(const QString& windowClass, QWidget* owner)
{
    QPointer<QWidget> window = CreateRegisteredWindow(windowClass, owner);
    if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
        dialog->exec();
        delete dialog;
        return;
    }
    // Setting the Window flag gives the widget a frame of its own although it has a parent.
    // setParent also hides it, which is why show() comes later.
    window->setParent(owner, Qt::Window);
    PlaceOverOwner(*window);
    // Closing must destroy the window, because its destroyed signal is what ends the loop below.
    // Without this attribute a close would just hide it and the call would not return.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop untilClosed;
    // Connected before show(), so even a window that closes at once ends the loop.
    QObject::connect(window, &QObject::destroyed, &untilClosed, &QEventLoop::quit);
    window->show();
    untilClosed.exec();
}

void RegisterRecordWindow(const QString& windowClass, RecordWindowFactory factory)
{
    if (factory)
        recordFactories().insert(windowClass, std::move(factory));
    else
        recordFactories().remove(windowClass);
}

void EditRecordModally(const QString& windowClass, const QString& capability, const QString& subject, QWidget* owner,
    const std::function<int(QDialog&)>& run)
{
    // The holder lives on the stack, so it and its children are freed on return and also when
    // something below throws.
    QDialog holder(owner);
    holder.setWindowTitle(capability);
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    const RecordWindowFactory factory = recordFactories().value(windowClass);
    if (!factory)
        throw Exception(QStringLiteral("No record window is registered for ") + windowClass + QLatin1Char('.'));
    QWidget* window = factory(&holder, subject);
    if (window == nullptr)
        throw notCreated(windowClass);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // The holder is not shown here; it served as the owner handed to the factory.
        run(*dialog);
        return;
    }
    // The window is freed with its holder, not when it closes.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Without window flags the widget becomes an embedded child, even if the factory made it a
    // top-level window.
    window->setParent(&holder);
    layout->addWidget(window);
    // Takes over the size the window was created with, before run shows the holder.
    holder.resize(window->size());
    run(holder);
}

void OfferItemClasses(TAddIVItem& dialog)
{
    // The dialog is captured by reference and also owns this callback, so the reference lasts as
    // long as the callback stays there.
    dialog.OpenItemClasses = [&dialog] {
        ShowTaskWindowModally(QStringLiteral("TCategories"), &dialog);
    };
    // The right is read once, at this call; a later change does not reach the button.
    dialog.ItemClassBtn->setEnabled(UserHasRight(QStringLiteral("po9")));
}

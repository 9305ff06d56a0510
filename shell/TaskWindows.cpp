#include "shell/TaskWindows.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "data/forms/UAddIVItem.h"
#include "platform/ui/MdiWindows.h"
#include "shell/UserRights.h"

namespace {

QHash<QString, TaskWindowFactory>& factories()
{
    static QHash<QString, TaskWindowFactory> registered;
    return registered;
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

void ShowTaskWindowModally(const QString& windowClass, const QString& capability, QWidget* owner)
{
    const TaskWindowFactory factory = FindTaskWindow(windowClass);
    QPointer<QWidget> window = factory ? factory(owner) : new TNotBuiltWindow(capability, windowClass, owner);
    if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
        dialog->exec();
        delete dialog;
        return;
    }
    window->setParent(owner, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop untilClosed;
    QObject::connect(window, &QObject::destroyed, &untilClosed, &QEventLoop::quit);
    window->show();
    untilClosed.exec();
}

void OfferItemClasses(TAddIVItem& dialog)
{
    dialog.OpenItemClasses = [&dialog] {
        ShowTaskWindowModally(QStringLiteral("TCategories"), QStringLiteral("Item Class"), &dialog);
    };
    dialog.ItemClassBtn->setEnabled(UserHasRight(QStringLiteral("po9")));
}

TNotBuiltWindow::TNotBuiltWindow(const QString& capability, const QString& windowClass, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(windowClass);
    setWindowTitle(capability);
    auto* text = new QLabel(MessageFor(capability), this);
    text->setObjectName(QStringLiteral("NotBuiltMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    resize(360, 160);
}

QString TNotBuiltWindow::MessageFor(const QString& capability)
{
    return QLatin1Char('"') + capability + QStringLiteral("\" is not available in this version yet.");
}

void OpenNotBuiltWindow(QWidget& owner, const QString& capability, const QString& windowClass)
{
    auto* standIn = new TNotBuiltWindow(capability, windowClass, &owner);
    if (QMdiSubWindow* frame = MdiFrameOf(&owner); frame && frame->mdiArea()) {
        ShowMdiChild(*frame->mdiArea(), standIn);
        return;
    }
    standIn->setWindowFlag(Qt::Window);
    standIn->setAttribute(Qt::WA_DeleteOnClose);
    standIn->show();
}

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

QHash<QString, RecordWindowFactory>& recordFactories()
{
    static QHash<QString, RecordWindowFactory> registered;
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
    QDialog holder(owner);
    holder.setWindowTitle(capability);
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    const RecordWindowFactory factory = recordFactories().value(windowClass);
    QWidget* window = factory ? factory(&holder, subject) : nullptr;
    if (window == nullptr)
        window = new TNotBuiltWindow(capability, windowClass, &holder);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        run(*dialog);
        return;
    }
    // The window is freed with its holder, not when it closes.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setParent(&holder);
    layout->addWidget(window);
    holder.resize(window->size());
    run(holder);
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

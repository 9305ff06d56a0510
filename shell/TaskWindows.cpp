#include "shell/TaskWindows.h"

#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "platform/ui/MdiWindows.h"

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

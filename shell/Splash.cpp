/*
 * Builds the splash, shows it and closes it on the first of three events: its timer, a dialog
 * about to show, or a direct call to CloseSplash. ShowSplash makes the object an event filter on
 * the whole application, which is how it notices dialogs opened by other code.
 */
#include "shell/Splash.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TSplash::TSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Splash"));
}

void TSplash::ShowSplash(const QString& programPath, const QString& title, const QString& version,
    const QString& year, const QString& text, int timeoutSeconds, int style)
{
    Q_UNUSED(style)
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont large = heading->font();
    large.setPointSize(large.pointSize() * 2);
    heading->setFont(large);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(text, this));
    layout->addWidget(new QLabel(
        QFileInfo(programPath).fileName() + QStringLiteral("  ") + version + QStringLiteral("  (c) ") + year,
        this));
    show();
    qApp->installEventFilter(this);
    // Seconds become milliseconds, so 5 gives 5000. The timer is bound to this object and lapses
    // if the splash is destroyed first.
    QTimer::singleShot(timeoutSeconds * 1000, this, &TSplash::CloseSplash);
}

void TSplash::CloseSplash()
{
    // Removing a filter that is no longer installed does nothing, so the timer may still fire
    // after an earlier close.
    qApp->removeEventFilter(this);
    close();
}

bool TSplash::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog's show event comes before it appears on the screen.
    if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) != nullptr)
        CloseSplash();
    return QWidget::eventFilter(watched, event);
}

#include "shell/Splash.h"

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
    QTimer::singleShot(timeoutSeconds * 1000, this, &QWidget::close);
}

void TSplash::CloseSplash() { close(); }

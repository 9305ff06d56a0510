#include "data/forms/FormPlacement.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "platform/settings/Registry.h"
#include "platform/ui/MdiWindows.h"

int DefaultFormWidth = 0;
int DefaultFormHeight = 0;
int DefaultFormLeft = 0;

namespace {

constexpr int fallbackWidth = 600;
constexpr int fallbackHeight = 400;
constexpr int fallbackLeft = 10;
// Room the main window keeps for its menu, tool bar and status bar, and for
// its border, below and beside a child window.
constexpr int mainWindowHeightReserve = 100;
constexpr int mainWindowWidthReserve = 30;

QWidget& placedWidget(QWidget& form)
{
    QMdiSubWindow* frame = MdiFrameOf(&form);
    return frame ? static_cast<QWidget&>(*frame) : form;
}

// The stored placement values of one form; a form never placed has none.
class StoredPlacement final {
public:
    explicit StoredPlacement(const QString& key)
        : exists_(registry_.OpenKeyReadOnly(key))
    {
    }
    int integer(const QString& name, int fallback) const
    {
        return exists_ && registry_.ValueExists(name) ? registry_.ReadInteger(name) : fallback;
    }
    bool boolean(const QString& name) const { return exists_ && registry_.ReadBool(name); }
    bool Exists() const { return exists_; }

private:
    TRegistry registry_;
    bool exists_ = false;
};

}

QString FormPlacementKey(const QWidget& form)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString name = form.objectName().isEmpty() ? QString::fromLatin1(form.metaObject()->className())
                                                     : form.objectName();
    return QStringLiteral("\\Software\\Quorvel\\") + program + QLatin1Char('\\') + name;
}

void SaveFormPlacement(const QWidget& form)
{
    const QWidget& placed = placedWidget(const_cast<QWidget&>(form));
    TRegistry registry;
    registry.OpenKey(FormPlacementKey(form), true);
    const bool maximised = placed.isMaximized();
    registry.WriteBool(QStringLiteral("Initmax"), maximised);
    if (maximised)
        return;
    registry.WriteInteger(QStringLiteral("Top"), placed.y());
    registry.WriteInteger(QStringLiteral("Left"), placed.x());
    registry.WriteInteger(QStringLiteral("Height"), placed.height());
    registry.WriteInteger(QStringLiteral("Width"), placed.width());
}

void RestoreFormPlacement(QWidget& form)
{
    const int defaultWidth = DefaultFormWidth == 0 ? fallbackWidth : DefaultFormWidth;
    const int defaultHeight = DefaultFormHeight == 0 ? fallbackHeight : DefaultFormHeight;
    const int defaultLeft = DefaultFormLeft == 0 ? fallbackLeft : DefaultFormLeft;
    // The defaults a form set are its own: the next form starts from the fallbacks.
    DefaultFormWidth = DefaultFormHeight = DefaultFormLeft = 0;

    const StoredPlacement stored(FormPlacementKey(form));
    const int top = std::max(0, stored.integer(QStringLiteral("Top"), 0));
    const int left = std::max(0, stored.integer(QStringLiteral("Left"), defaultLeft));
    int height = stored.integer(QStringLiteral("Height"), defaultHeight);
    int width = stored.integer(QStringLiteral("Width"), defaultWidth);
    const bool maximised = stored.boolean(QStringLiteral("Initmax"));
    if (stored.Exists())
        KeepPlacedSize(form);

    QMdiSubWindow* frame = MdiFrameOf(&form);
    if (frame && frame->mdiArea()) {
        const QWidget* mainWindow = frame->mdiArea()->window();
        if (top + height > mainWindow->height() - mainWindowHeightReserve)
            height = mainWindow->height() - mainWindowHeightReserve - top;
        if (left + width > mainWindow->width() - mainWindowWidthReserve)
            width = mainWindow->width() - mainWindowWidthReserve - left;
    }
    QWidget& placed = frame ? static_cast<QWidget&>(*frame) : form;
    placed.move(left, top);
    // Never smaller than its controls need, so that none of its captions is cut.
    placed.resize(QSize(width, height).expandedTo(placed.minimumSizeHint()));
    placed.setWindowState(maximised ? (placed.windowState() | Qt::WindowMaximized)
                                    : (placed.windowState() & ~Qt::WindowMaximized));
}

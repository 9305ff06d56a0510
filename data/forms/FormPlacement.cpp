#include "data/forms/FormPlacement.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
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
    bool Has(const QString& name) const { return exists_ && registry_.ValueExists(name); }

private:
    TRegistry registry_;
    bool exists_ = false;
};

// A window of its own (a dialog, the main window) at leftTop. One that
// belongs to another window opens, never placed before, centred over that
// one, and either way whole on its screen, so no part opens over the main
// window's menu or below the screen's edge.
void placeOnScreen(QWidget& form, QSize size, QPoint leftTop, bool placedBefore)
{
    const QWidget* owner = form.parentWidget() != nullptr ? form.parentWidget()->window() : nullptr;
    // A window of no other's (the main window) keeps the place and size it is given.
    const QRect room = owner != nullptr && owner->screen() != nullptr ? owner->screen()->availableGeometry() : QRect();
    if (room.isValid())
        size = size.boundedTo(room.size());
    QPoint at = leftTop;
    if (!placedBefore && owner != nullptr)
        at = owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
    if (room.isValid()) {
        at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()));
        at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    }
    form.move(at);
    form.resize(size);
}

}

void PlaceOverOwner(QWidget& window)
{
    const QSize size = window.size().expandedTo(window.minimumSizeHint());
    placeOnScreen(window, size, window.pos(), false);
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
    // Never smaller than its controls need, so that none of its captions is cut.
    const QSize size = QSize(width, height).expandedTo(placed.minimumSizeHint());
    if (frame == nullptr && form.isWindow()) {
        placeOnScreen(form, size, QPoint(left, top), stored.Has(QStringLiteral("Top")));
    } else {
        placed.move(left, top);
        placed.resize(size);
    }
    placed.setWindowState(maximised ? (placed.windowState() | Qt::WindowMaximized)
                                    : (placed.windowState() & ~Qt::WindowMaximized));
}

/*
 * Registers a factory for each setup list under its class name, so that a window is built only
 * when its task is asked for. Most factories pass the new form through placed, which puts it in
 * the main window's area; TCustDesc and TICJobPricelist are returned as created.
 */
#include "shell/SetupWindows.h"

#include <optional>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPoint>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/ui/MdiWindows.h"
#include "shell/TaskWindows.h"
#include "shell/UAPVShiptoMaint.h"
#include "shell/UCustDesc.h"
#include "shell/UICJobPricelist.h"
#include "shell/URecDelCond.h"
#include "shell/URetentions.h"
#include "shell/UStdTextMaint.h"
#include "shell/UTerms.h"

namespace {

// The setup lists open at their own place in the main window (left, top), or
// centred when none is given; never larger than the main window's area.
QWidget* placed(QWidget* owner, QWidget* form, std::optional<QPoint> leftTop = std::nullopt)
{
    // Without an area around the owner, the form goes back unframed and unplaced.
    QMdiArea* area = MdiAreaOf(owner);
    if (area == nullptr)
        return form;
    QMdiSubWindow* frame = AddMdiChild(*area, form);
    // A hidden area may not have its real size yet, so the size hint is then used uncut.
    const QSize size = area->isVisible() ? frame->sizeHint().boundedTo(area->size()) : frame->sizeHint();
    frame->resize(size);
    // In an area of 1000 by 700, a frame of 520 by 320 lands at 240, 190.
    frame->move(leftTop ? *leftTop
                        : QPoint(qMax(0, (area->width() - size.width()) / 2),
                            qMax(0, (area->height() - size.height()) / 2)));
    return form;
}

}

// QZDM and GFDM are read when a factory runs, not here, so they must exist by the time a window is
// opened.
void RegisterSetupWindows()
{
    RegisterTaskWindow(QStringLiteral("TCustDesc"),
        [](QWidget*) -> QWidget* { return CreateCustomDescriptions(QZDM->KQDATA, *GFDM); });
    RegisterTaskWindow(QStringLiteral("TStdTextMaint"),
        [](QWidget* owner) { return placed(owner, new TStdTextMaint(QZDM->KQDATA)); });
    RegisterTaskWindow(QStringLiteral("TTerms"),
        [](QWidget* owner) { return placed(owner, new TTerms(QZDM->KQDATA), QPoint(160, 0)); });
    RegisterTaskWindow(QStringLiteral("TRetentions"),
        [](QWidget* owner) { return placed(owner, new TRetentions(QZDM->KQDATA), QPoint(85, 0)); });
    RegisterTaskWindow(QStringLiteral("TRecDelCond"),
        [](QWidget* owner) { return placed(owner, new TRecDelCond(QZDM->KQDATA), QPoint(180, 0)); });
    RegisterTaskWindow(QStringLiteral("TAPVShiptoMaint"),
        [](QWidget* owner) { return placed(owner, new TAPVShiptoMaint(QZDM->KQDATA), QPoint(100, 0)); });
    RegisterTaskWindow(
        QStringLiteral("TICJobPricelist"), [](QWidget*) { return new TICJobPricelist(QZDM->KQDATA); });
}

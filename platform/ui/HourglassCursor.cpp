/*
 * Pushes a wait cursor onto Qt's override stack and pops it again.
 */
#include "platform/ui/HourglassCursor.h"

#include <QApplication>
#include <QCursor>

HourglassCursor::HourglassCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

HourglassCursor::~HourglassCursor() { QApplication::restoreOverrideCursor(); }

#pragma once
// What the move dialogs' window tests share: a journal file's bytes, and a
// click on a check box's box.

#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QTest>

namespace movedialogtesting {

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A click on the box itself, which a click at the middle of a wide check
// box misses.
inline void clickBox(QCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }

}

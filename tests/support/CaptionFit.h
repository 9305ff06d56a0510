#pragma once
// What a window at its present size shows of its captions: every visible
// label, button, check box, radio button and group-box title whose text is
// wider than the room it has, and every visible grid column narrower than its
// title. Each as "caption (room < needed)", for a test to expect none.

#include <QStringList>

class QWidget;

QStringList CutCaptions(const QWidget& window);

// The grid column titles that are a field's own name ("ponumber",
// "qtyreceived") rather than a caption.
QStringList RawGridTitles(const QWidget& window);

#pragma once
// TPOScratchPad: the scratch pad that drops down from a line's Scratch Pad
// column, in order entry and in the order card: a small grid over the
// line's PODETSCR rows (POScratchPad) with the total under the Amount
// column. F2 or the Scratch Pad button closes it; the owner then applies its
// own closing rule.

#include <functional>

#include <QFrame>

class POScratchPad;
class TDBGrid;

class TPOScratchPad final : public QFrame {
    Q_OBJECT
public:
    // The pad's width; a pad that would start more than this to the right
    // of its button ends where the button begins.
    static constexpr int kWidth = 450;

    // pad: the rows and rules (outlives the widget). colourNegatives: order
    // entry draws negative figures in red; the card does not.
    TPOScratchPad(POScratchPad& pad, bool colourNegatives, QWidget* parent);

    // Shows the pad under buttonRect (in the parent's coordinates), with the
    // total in the footer.
    void Expand(const QRect& buttonRect);
    // Stores a row being edited, hides the pad and calls OnClosed.
    void Collapse();
    std::function<void()> OnClosed;

    // The current cell of grid (the Scratch Pad column's button) in the
    // coordinates of window.
    static QRect CurrentCellRect(TDBGrid& grid, QWidget& window);
    // The left edge of a pad dropped from a button whose left edge is at buttonLeft.
    static int PadLeft(int buttonLeft);

    TDBGrid* Grid = nullptr;

private:
    void ShowTotal(double total);

    POScratchPad& pad_;
};

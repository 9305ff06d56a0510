/*
 * Paints one text under each visible section of a header view. Positions and widths are read from
 * the header at every paint and never stored, so a change of layout needs only a repaint. Texts
 * are kept by logical index, which lets a moved column take its text along.
 */
#include "platform/ui/GridFooter.h"

#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(QHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , header_(header)
{
    const auto repaint = [this] { update(); };
    connect(header_, &QHeaderView::sectionResized, this, repaint);
    connect(header_, &QHeaderView::sectionMoved, this, repaint);
    connect(header_, &QHeaderView::geometriesChanged, this, repaint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GridFooter::SetText(int logicalIndex, const QString& text)
{
    texts_.insert(logicalIndex, text);
    update();
}

void GridFooter::Clear()
{
    texts_.clear();
    update();
}

QSize GridFooter::sizeHint() const { return { 100, fontMetrics().height() + 8 }; }

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().mid().color());
    painter.drawLine(rect().topLeft(), rect().topRight());
    // Section positions count from the header's own left edge; its x shifts them into the
    // coordinates of the parent, which the footer's left edge has to match.
    const int offset = header_->x();
    for (int logical = 0; logical < header_->count(); ++logical) {
        if (header_->isSectionHidden(logical))
            continue;
        const QRect cell(
            offset + header_->sectionViewportPosition(logical), 0, header_->sectionSize(logical), height());
        painter.setPen(palette().mid().color());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = texts_.value(logical);
        if (!text.isEmpty()) {
            painter.setPen(palette().buttonText().color());
            // Right-aligned, with 3 pixels kept free of the divider.
            painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
}

/*
 * Sizes and paints the two headers of a grid. The title row adds up a band for group captions and
 * the title lines; both SetTitleLines and SetGroups change that sum, so each has the geometry
 * worked out again before repainting. When painting, every section draws its own slice of the band
 * and leaves the title below to the base class. The row header takes its size from the font and
 * the default section size.
 */
#include "platform/ui/GridHeader.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void GridHeader::SetTitleLines(int lines)
{
    titleLines_ = std::max(1, lines);
    updateGeometries();
    viewport()->update();
}

void GridHeader::SetGroups(const QStringList& groups, const QStringList& titles)
{
    groups_ = groups;
    // Starts again from 1 so that shorter titles can lower the row. A title such as "Net~weight"
    // has one break and needs 2 lines.
    titlesNeed_ = 1;
    for (const QString& title : titles)
        titlesNeed_ = std::max(titlesNeed_, int(title.count(QLatin1Char('~'))) + 1);
    updateGeometries();
    viewport()->update();
}

int GridHeader::bandHeight() const
{
    const bool grouped
        = std::any_of(groups_.begin(), groups_.end(), [](const QString& g) { return !g.isEmpty(); });
    // Zero when no column has a caption, which makes paintSection skip the band altogether.
    return grouped ? fontMetrics().height() + 6 : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(bandHeight() + TitleLines() * fontMetrics().height() + 8);
    return size;
}

// Walks outwards over visual neighbours with the same caption. With A, A, B on screen, either A
// gives {0, 1}; if B is moved between them, each A becomes a span of its own.
std::pair<int, int> GridHeader::groupSpan(int logicalIndex) const
{
    const QString group = groups_.value(logicalIndex);
    int first = visualIndex(logicalIndex);
    int last = first;
    while (first > 0 && groups_.value(this->logicalIndex(first - 1)) == group)
        --first;
    while (last + 1 < count() && groups_.value(this->logicalIndex(last + 1)) == group)
        ++last;
    return { first, last };
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const int band = bandHeight();
    const QString group = groups_.value(logicalIndex);
    QRect titleRect = rect;
    if (band > 0) {
        titleRect.setTop(rect.top() + band);
        const QRect bandRect(rect.left(), rect.top(), rect.width(), band);
        QStyleOptionHeader bandOption;
        initStyleOption(&bandOption);
        bandOption.rect = bandRect;
        bandOption.section = logicalIndex;
        // Drawn for columns without a group too, so the band has no gaps above them.
        style()->drawControl(QStyle::CE_HeaderSection, &bandOption, painter, this);
        if (!group.isEmpty()) {
            // The caption is centred over the whole group; each section
            // paints the part of it that falls on itself.
            const auto [first, last] = groupSpan(logicalIndex);
            const int left = sectionViewportPosition(this->logicalIndex(first));
            const int right
                = sectionViewportPosition(this->logicalIndex(last)) + sectionSize(this->logicalIndex(last));
            painter->save();
            // The clip cuts the group-wide caption down to this section. For two columns of 80
            // pixels starting at 100, the caption is centred at 180 and each column paints its
            // half.
            painter->setClipRect(bandRect);
            painter->fillRect(bandRect, palette().button());
            painter->drawText(QRect(left, rect.top(), right - left, band), Qt::AlignCenter, group);
            painter->setPen(palette().mid().color());
            painter->drawLine(bandRect.bottomLeft(), bandRect.bottomRight());
            // Only the last section of the span draws a right edge, so the group looks like one
            // cell.
            if (visualIndex(logicalIndex) == last)
                painter->drawLine(bandRect.topRight(), bandRect.bottomRight());
            painter->restore();
        }
    }
    QHeaderView::paintSection(painter, titleRect, logicalIndex);
}

RowIndicatorHeader::RowIndicatorHeader(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
}

QSize RowIndicatorHeader::sizeHint() const
{
    // Room for the widest indicator (the pencil of a record being edited).
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("\u270E")) + 12;
    // The width is never less than the font height plus 4, even where the indicator is narrow.
    return { std::max(width, fontMetrics().height() + 4), defaultSectionSize() };
}

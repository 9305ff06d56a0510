/*
 * Draws the items of a page in their stored order, so later ones cover earlier ones. Positions are
 * in points and are multiplied by the factor only at the moment of drawing, which keeps all layout
 * sums here independent of the device. paintPage handles lines and boxes itself and hands text and
 * barcodes to helpers, which set the font and pen they need. The caller's painter state is put
 * back at the end.
 */
#include "platform/report/PagePainter.h"

#include <numeric>

#include <QColor>

#include "platform/report/TextMeasure.h"

namespace report {

namespace {

    // Blank modules kept on each side of the bars, which scanners need to find the start and end
    // of the code.
    constexpr int kQuietZoneModules = 10;

    QRectF scaled(const QRectF& rect, double factor)
    {
        return QRectF(rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor);
    }

    Qt::Alignment alignment(HorizontalAlign align)
    {
        switch (align) {
        case HorizontalAlign::Center:
            return Qt::AlignHCenter;
        case HorizontalAlign::Right:
            return Qt::AlignRight;
        case HorizontalAlign::Left:
            break;
        }
        return Qt::AlignLeft;
    }

    void paintText(QPainter& painter, const PageItem& item, double factor)
    {
        painter.setFont(toQFont(item.font));
        painter.setPen(Qt::black);
        for (int i = 0; i < item.lines.size(); ++i) {
            const QRectF line(
                item.rect.x(), item.rect.y() + i * item.lineHeight, item.rect.width(), item.lineHeight);
            // Each line is already broken, so it is drawn as a single one. Without clipping, text
            // a little wider or taller than its rectangle still shows whole.
            painter.drawText(scaled(line, factor),
                alignment(item.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, item.lines[i]);
        }
    }

    void paintBarcode(QPainter& painter, const PageItem& item, double factor)
    {
        if (item.modules.empty())
            return;
        const int total
            = std::accumulate(item.modules.begin(), item.modules.end(), 0) + 2 * kQuietZoneModules;
        const double module = item.rect.width() / total;
        const double captionHeight = item.caption.isEmpty() ? 0 : lineHeight(item.font);
        // The bars keep at least half the height. With a height of 20 and a caption of 14 they get
        // 10 rather than 6, and the caption then reaches below the rectangle, unclipped.
        const double barHeight = std::max(item.rect.height() - captionHeight, item.rect.height() / 2);
        double x = item.rect.x() + kQuietZoneModules * module;
        bool bar = true;
        // Widths alternate between bar and space, starting with a bar; x advances for both.
        for (const int width : item.modules) {
            if (bar)
                painter.fillRect(
                    scaled(QRectF(x, item.rect.y(), width * module, barHeight), factor), Qt::black);
            x += width * module;
            bar = !bar;
        }
        if (!item.caption.isEmpty()) {
            painter.setFont(toQFont(item.font));
            painter.setPen(Qt::black);
            const QRectF caption(item.rect.x(), item.rect.y() + barHeight, item.rect.width(), captionHeight);
            painter.drawText(
                scaled(caption, factor), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, item.caption);
        }
    }

}

void paintPage(QPainter& painter, const RenderedPage& page, double factor)
{
    painter.save();
    // Keeps the edges of bars and rules sharp instead of blending them with the paper.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            paintText(painter, item, factor);
            break;
        case PageItem::Kind::Line:
            // A pen of width 0 would be drawn one device pixel wide at any resolution, so the
            // width never falls below 0.1 point.
            painter.setPen(QPen(Qt::black, std::max(item.lineWidth, 0.1) * factor));
            painter.drawLine(scaled(item.rect, factor).topLeft(), scaled(item.rect, factor).bottomRight());
            break;
        case PageItem::Kind::Box: {
            const QRectF rect = scaled(item.rect, factor);
            // The fill comes before the frame so that it does not cover the frame's inner half. A
            // name that Qt does not know as a colour gives no fill.
            if (!item.fill.isEmpty() && QColor::isValidColorName(item.fill))
                painter.fillRect(rect, QColor::fromString(item.fill));
            // Checked because a pen of width 0 would still draw a thin frame.
            if (item.lineWidth > 0) {
                painter.setPen(QPen(Qt::black, item.lineWidth * factor));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
            break;
        }
        case PageItem::Kind::Barcode:
            paintBarcode(painter, item, factor);
            break;
        }
    }
    painter.restore();
}

}

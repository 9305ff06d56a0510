/*
 * Builds Qt fonts from a design's font settings and measures and wraps text with them.
 * Measurements go through one shared high-resolution image: points become its pixels on the way in
 * and pixels become points on the way out, so callers deal only in points. printedLines builds on
 * wrapText and lineHeight, which both take their font from toQFont, so a change to that font moves
 * line breaks and line counts together.
 */
#include "platform/report/TextMeasure.h"

#include <cmath>

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace report {

namespace {

    // Measuring at a high resolution keeps hinting from widening small fonts.
    constexpr double kReferenceDpi = 1200;

    const QImage& referenceDevice()
    {
        static const QImage image = [] {
            QImage device(1, 1, QImage::Format_ARGB32);
            const int dotsPerMeter = qRound(kReferenceDpi / 0.0254);
            device.setDotsPerMeterX(dotsPerMeter);
            device.setDotsPerMeterY(dotsPerMeter);
            return device;
        }();
        return image;
    }

    constexpr double toPoints(double pixels) { return pixels * 72.0 / kReferenceDpi; }
    constexpr double toPixels(double points) { return points * kReferenceDpi / 72.0; }

}

QFont toQFont(const FontSpec& spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setKerning(false);
    // Without ligatures a PDF's text is extracted and searched as it was
    // written ("fi" stays two letters); scripts that need shaping keep it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

double lineHeight(const FontSpec& spec)
{
    return toPoints(QFontMetricsF(toQFont(spec), &referenceDevice()).lineSpacing());
}

double textWidth(const QString& text, const FontSpec& spec)
{
    return toPoints(QFontMetricsF(toQFont(spec), &referenceDevice()).horizontalAdvance(text));
}

QStringList wrapText(const QString& text, const FontSpec& spec, double width)
{
    QStringList lines;
    const QFont font = toQFont(spec);
    // CR LF goes first: replacing lone carriage returns first would turn "a\r\nb" into three
    // lines, with an empty one in the middle.
    const QString normalised
        = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& paragraph : normalised.split(u'\n')) {
        // An empty paragraph keeps its place as an empty line, so empty text yields one empty
        // line, not none.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The layout counts in the reference device's pixels: 72 points become 1200. A width
            // under one point is taken as one.
            line.setLineWidth(toPixels(std::max(width, 1.0)));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

QStringList printedLines(const QString& text, const FontSpec& spec, double width, double height, bool grow)
{
    QStringList lines = wrapText(text, spec, width);
    if (grow)
        return lines;
    // The 0.01 absorbs rounding: a height of 35.95 with lines of 12 gives 2.996 + 0.01, so 3 lines
    // rather than 2.
    const auto fits
        = static_cast<qsizetype>(std::max(1.0, std::floor(height / lineHeight(spec) + 0.01)));
    if (lines.size() > fits)
        lines = lines.mid(0, fits);
    return lines;
}

}

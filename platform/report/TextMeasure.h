#pragma once
// Fonts and text measurement in points, the same on every output: a design's
// font becomes a QFont, and text is measured and wrapped on one reference
// device, so that the PDF, the printer and the preview break lines alike.
// Needs a QGuiApplication (fonts).

#include <QFont>
#include <QString>
#include <QStringList>

#include "platform/report/Design.h"

namespace report {

QFont toQFont(const FontSpec& spec);
// The distance between two lines of text in this font, in points.
double lineHeight(const FontSpec& spec);
// The width of text in points.
double textWidth(const QString& text, const FontSpec& spec);
// text broken into lines no wider than width points: at line feeds, and at
// blanks where a line would be too wide (a word wider than the line is broken
// where it no longer fits).
QStringList wrapText(const QString& text, const FontSpec& spec, double width);
// The lines a text or field object of width x height points prints: the text
// wrapped to the width and, unless the object grows, only as many lines as
// its height holds (always the first); what does not fit is cut, as the
// design asks.
QStringList printedLines(const QString& text, const FontSpec& spec, double width, double height, bool grow);

}

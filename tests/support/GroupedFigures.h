#pragma once
// Money as a workstation with group separators would see it: a locale such a
// workstation runs under, set as the default while a test looks, and the
// figures a window shows with the group separators of that locale.

#include <QLocale>
#include <QStringList>

class QWidget;

namespace testsupport {

// Makes locale the default QLocale while it lives; the C locale the tests
// run under comes back after.
class DefaultLocale final {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;
};

// US English and German: "1,316.00" and "1.316,00" where a number shows
// grouped.
QLocale UsEnglish();
QLocale German();

// Every text under root (labels, boxes, combo boxes, grid cells and footers,
// shown or hidden) holding a number grouped the default locale's way,
// prefixed with the object name of the control that shows it.
QStringList GroupedFigures(const QWidget& root);

}

#pragma once
// How values become text on a report when the design gives no format.

#include <QString>

namespace report {

struct FormatSettings {
    QString shortDateFormat = QStringLiteral("MM/dd/yyyy"); // Qt date format
    QString thousandsSeparator = QStringLiteral(",");
    QString decimalSeparator = QStringLiteral(".");
};

}

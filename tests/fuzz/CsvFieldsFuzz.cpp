// The fields of the comma-separated imports (data/ImportFileFields): every
// line of the input read each way the imports read it. The readers that split
// a line once must give what the field-by-field readers give.

#include <algorithm>
#include <cstdlib>

#include "data/ImportFileFields.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const CsvFields fields(line);
        const CsvFieldSpans spans(line);
        const int lastField = int(std::min<qsizetype>(line.count(QLatin1Char(',')) + 2, 64));
        for (int field = 0; field <= lastField; ++field) {
            if (fields(field) != CsvField(line, field) || spans(field) != SplitCsvField(line, field))
                std::abort();
            ReplaceCsvField(line, field, spans(field) + QStringLiteral(",\""));
        }
        RightJustifyKey10(line);
        RightJustifyKey12(line);
        ReadImportNumber(line);
        QString format = QStringLiteral("MM/dd/yyyy");
        ReadImportDateSwitching(line, format);
        SwitchedDateSeparator(line);
    }
    return 0;
}

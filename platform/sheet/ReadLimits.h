#pragma once
// What a workbook read from a file may hold. Everything a reader keeps takes
// memory, and a small file can stand for a great many things (a zip package
// inflates a thousandfold, a two-byte BIFF entry stands for a blank cell), so
// the readers count what they keep and refuse a file past these bounds
// instead of filling the memory or working for minutes. A real sheet of
// 65,536 rows of 15 columns fits; at the bounds a workbook takes about 200 MB.

#include <QString>

#include "platform/core/Errors.h"

namespace sheet {

// Cells stored; a cell given twice counts twice.
inline constexpr qint64 kMaxReadCells = qint64(1) << 20;
// Texts of the shared string table.
inline constexpr qint64 kMaxReadSharedStrings = qint64(1) << 20;
// Other entries kept: fonts, number formats, cell formats, relationships.
inline constexpr qint64 kMaxReadEntries = qint64(1) << 18;
inline constexpr qint64 kMaxReadSheets = 1024;
// Characters of every text kept, whatever holds it.
inline constexpr qint64 kMaxReadCharacters = qint64(16) << 20;

class ReadLimits final {
public:
    // Each counts one more and the characters of a text it keeps of its own.
    // Throws Exception past a bound, saying which.
    void countCell(qsizetype characters = 0)
    {
        count(cells_, kMaxReadCells, QStringLiteral("cells"), characters);
    }
    void countSharedString(qsizetype characters)
    {
        count(sharedStrings_, kMaxReadSharedStrings, QStringLiteral("shared texts"), characters);
    }
    void countEntry(qsizetype characters = 0)
    {
        count(entries_, kMaxReadEntries, QStringLiteral("fonts, formats and links"), characters);
    }
    void countSheet(qsizetype characters = 0)
    {
        count(sheets_, kMaxReadSheets, QStringLiteral("sheets"), characters);
    }

private:
    void count(qint64& counted, qint64 bound, const QString& what, qsizetype characters)
    {
        if (++counted > bound)
            throw Exception(QStringLiteral("it holds more than %1 %2.").arg(bound).arg(what));
        characters_ += characters;
        if (characters_ > kMaxReadCharacters)
            throw Exception(
                QStringLiteral("its texts hold more than %1 characters.").arg(kMaxReadCharacters));
    }

    qint64 cells_ = 0;
    qint64 sharedStrings_ = 0;
    qint64 entries_ = 0;
    qint64 sheets_ = 0;
    qint64 characters_ = 0;
};

}

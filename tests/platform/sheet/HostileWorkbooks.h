#pragma once
// Workbooks made in the tests to try the readers as a hostile file would:
// parts replaced, a sheet that inflates to hundreds of megabytes, a zip
// directory that misstates a size. They are made when a test runs, never
// kept as files.

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/sheet/Workbook.h"

namespace hostileworkbooks {

inline const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
inline const QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");

// A workbook of one sheet "Sheet1" holding a text in A1 and a formatted
// number in A2.
QByteArray smallWorkbook(sheet::FileFormat format);

// smallWorkbook as .xlsx with part `name` replaced by `content` (left out
// when `content` is null).
QByteArray xlsxWithPart(const QString& name, const QByteArray& content);

// A part made of `start`, `copies` times `repeated` and `end`.
struct RepeatedPart {
    QString name;
    QByteArray start;
    QByteArray repeated;
    qint64 copies = 0;
    QByteArray end;
};

// A sheet part of `rows` rows of 16 copies of `cell`.
RepeatedPart rowsOfCells(qint64 rows, const QByteArray& cell = "<c><v>1</v></c>");

// smallWorkbook as .xlsx written to `path` with `parts` in place of its own,
// each deflated as it is written: a sheet of 500 MB takes a few seconds to
// make, little memory and about 2 MB of disk.
void writeXlsx(const QString& path, const QList<RepeatedPart>& parts);

// `archive` with the uncompressed size that entry `name`'s local header and
// directory entry state set to `size`, its data left as they are.
QByteArray withStatedSize(QByteArray archive, const QString& name, quint32 size);

}

#pragma once
// designs/: the report designs shipped with the program (the order and
// change-order documents and a design of every journal), built into the
// program and installed into a company's report folder, where the report
// path finds them by file name. docs/report-designs.md describes the format.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace designs {

// File names of the shipped designs, sorted ("PO Purchase Order.crs" ...).
QStringList ShippedDesignNames();

// The content of a shipped design; empty when there is none of that name.
QByteArray ShippedDesign(const QString& fileName);

// Copies the shipped designs into reportFolder (created when missing). A
// design the folder already holds, in any letter case, is kept unless
// overwrite is set, so that a company's own changes survive. Returns the
// names written. Throws Exception when the folder cannot be made or a file
// cannot be written.
QStringList InstallDesigns(const QString& reportFolder, bool overwrite = false);

}

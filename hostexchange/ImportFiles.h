#pragma once
// Saving a host import file in the destination folder the user chose. The
// folder and the file name are joined as a path (a folder given without a
// trailing separator still gets the file inside it). A file is written whole
// under a temporary name and then renamed over the import file, so the host
// never reads half a file and writing it again gives the same file; a file
// whose name differs only in letter case is replaced too (the host finds its
// import file without regard to case).

#include <QString>
#include <QStringList>

namespace ImportFiles {

inline const QString CannotCreateMessage = QStringLiteral("File cannot be created. Check the Location");

// destination joined with fileName.
QString Path(const QString& destination, const QString& fileName);

// The write test before anything is changed: a test file is created beside
// where fileName goes and removed again, so a send that stops later leaves
// the folder as it was. Throws Exception(CannotCreateMessage) when it cannot
// be created.
void TestDestination(const QString& destination, const QString& fileName);

// Saves lines, each ended by CR LF, as fileName in destination. Throws
// Exception naming the file when it cannot be written.
void Save(const QString& destination, const QString& fileName, const QStringList& lines);

}

#pragma once
// The rejects file an import keeps beside its import file (Rejects.txt,
// IREJECTS.TXT). Each run appends its rejected records under a heading that
// names the file it read, the date and time and the user, so that a second
// import into the same folder never loses the first one's rejects: they stay
// until the clerk deals with them.

#include <QString>
#include <QStringList>

#include "platform/core/TextLines.h"

class OpenedImportFile;

// The name an import writes an output of its own as: otherName when the
// import file is itself named name (any case), so that the import never
// writes over the file it reads (a clerk importing mended rejects).
QString ImportOutputName(const QString& importFileName, const QString& name, const QString& otherName);

// "Rejects of <file name>, imported <date> <time> by <user>".
QString ImportRejectsHeading(const QString& importFileName);

// Appends the heading and lines (each ended with lineEnd) to the file
// rejectsName in the import file's folder, in one write, through the open
// folder; in the bytes the lines came in when the import file was one-byte
// text (encoding), so a rejected line comes back as it was given, and in
// one encoding across runs of files of different encodings
// (LinesAppendedBeside: a file of one-byte rejects that meets UTF-8 is
// rewritten whole in UTF-8). Throws Exception "<rejectsName> cannot be
// written: <reason>".
void AppendImportRejects(const OpenedImportFile& file, const QString& rejectsName, const QStringList& lines,
    const QString& lineEnd, TextEncoding encoding);

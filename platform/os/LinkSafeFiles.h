#pragma once
// Files the program writes in folders other users share: the data folder, the
// company folder, the folders of import and export files. Whoever can write
// such a folder can put a symbolic link where one of the program's files
// goes, pointing at a file of the user running the program; writing through
// it would append to or replace that file, and copying it would put that
// file's content where the others can read it. So no file is written, read
// for a copy or replaced through a link at its name: the function refuses
// with LinkRefusal(), which the caller's message passes on to the user. A
// link planted while a whole file is being saved is replaced by the new file,
// never followed.
//
// Each function returns an empty string when it succeeded, else the reason it
// failed, which the caller puts into its own message naming the file.

#include <QByteArray>
#include <QString>

// The reason given when the name is a symbolic link.
QString LinkRefusal();

// Whether path itself, not what it points at, is a symbolic link.
bool IsSymbolicLink(const QString& path);

// Appends bytes at the end of path in one write (so that lines written by
// several workstations at once land whole, one after the other), creating
// the file when missing.
[[nodiscard]] QString AppendToFile(const QString& path, const QByteArray& bytes);

// Saves bytes as path: written to a new file beside it and on disk before it
// takes the name in one step, so a kill leaves the old file or the new one,
// never half of it. A file that existed keeps its permissions.
[[nodiscard]] QString SaveFileWhole(const QString& path, const QByteArray& bytes);

// Copies the file from as the file to, saved as SaveFileWhole saves it;
// refuses when either name is a link.
[[nodiscard]] QString CopyFileWhole(const QString& from, const QString& to);

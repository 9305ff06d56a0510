#pragma once
// A file written unnamed in its folder and then given its name in one step,
// without waiting for the disk: a kill leaves the old file or none, never
// half of the new one. For side files whose content also stands elsewhere
// until a later commit, so that a crash of the machine loses nothing.

#include <functional>

#include <QFileDevice>
#include <QString>

// Writes path through write and names it, in its folder as opened (through
// the shared folder that holds it) and with what the folder gives every file
// the program makes there (platform/os/SharedFileModes); false where the
// folder cannot be opened or hold an unnamed file or the name cannot be
// given (the caller saves the file another way). What write throws is
// passed on, a failed write as an exception carrying errorOf(the file);
// either leaves the old file as it was.
bool WriteUnnamedThenName(const QString& path, const std::function<void(QFileDevice&)>& write,
    const std::function<QString(const QFileDevice&)>& errorOf);

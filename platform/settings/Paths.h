#pragma once
// Folder and file names as the program spells them (Windows style, "PVData\Qzdata\")
// turned into native paths, and files found whatever the case of their name.

#include <QString>

namespace Paths {

// Backslashes become '/', repeated separators collapse; a trailing separator
// and a leading '/' are kept. "PVData\Qzdata\" -> "PVData/Qzdata/".
QString NativePath(const QString& path);

// folder + relative as one native path, with exactly one separator between.
QString JoinPath(const QString& folder, const QString& relative);

// The path with a trailing '/' (folders are passed around with one).
QString WithTrailingSeparator(const QString& folder);

// The existing file or folder whose name matches path component by component,
// ignoring case ("control.DAT" finds "Control.dat"). Where a component exists
// in several cases the exact spelling wins, else the first in name order.
// Components that do not exist are kept as given, so the result can be used to
// create the file. Never leaves the folders the path names.
QString FindCaseInsensitive(const QString& path);

// Why the system refuses this process the folder, in the system's own words
// ("No such file or directory", "Not a directory", "Permission denied"); empty
// when the folder can be listed and entered, and with forWriting written too.
QString FolderRefusal(const QString& folder, bool forWriting);

}

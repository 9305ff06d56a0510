#pragma once
// File-chooser filters as the screens write them, turned into Qt's form.

#include <QString>

// "Documents|*.TXT;*.RTF|All files|*.*" -> "Documents (*.TXT *.RTF);;All files (*)".
// A pattern list already written into a description ("HTML (*.html)") is
// replaced by the real patterns, because Qt takes the patterns from the last
// parentheses. "*.*" becomes "*" (on Linux a file name need not have a dot).
// Empty pieces are dropped; a description without patterns uses itself as
// its pattern. An empty filter gives an empty string (all files).
QString qtFileFilter(const QString& filter);

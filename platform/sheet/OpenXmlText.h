#pragma once
// The _xHHHH_ escapes of .xlsx text. XML cannot hold most control
// characters and turns a carriage return into a line feed on reading, so
// spreadsheet programs write such a character as "_x" and four hex digits
// and "_" ("_x000D_"), and the underscore of a literal "_xHHHH_" as "_x005F_".

#include <QString>
#include <QStringView>

namespace sheet::openxml {

// `text` with its escapes replaced by the characters they stand for.
QString unescapeText(QStringView text);

// `text` with every character XML would lose or refuse escaped, and every
// underscore that would read as the start of an escape escaped itself.
QString escapeText(QStringView text);

}

#pragma once
// Reading of the table definition files (tables/defs/*.tdef, format in
// tables/defs/README.md). Used at build time by the definition compiler and by
// the tests; the program itself reads only the compiled binary form.

#include <QByteArray>
#include <QString>

#include "platform/db/TableDef.h"

namespace tables {

// Parses one definition file. `path` is used in messages only.
// Assumes: `text` is the whole file, UTF-8 or ASCII.
// Returns: the definition with its file name, fields (logical type, subtype and
// logical size derived from the logical column and the stored length) and keys.
// Errors: throws Exception listing every fault found, one per line, each as
// "path:line: message" (missing header, unknown type, numbers out of order,
// malformed columns, duplicate fields, keys naming unknown fields ...).
TableDef parseDefinitionText(const QString& path, const QByteArray& text);

}

#pragma once
// The binary form of a table definition, the program's internal form of every
// record layout (little-endian, no alignment):
//
//   name        1 byte length + characters
//   version     "0002" + zero byte (the only version read)
//   fields      per field: uint16 number, name (1 byte length + characters),
//               uint16 logical type, subtype, logical size, decimals-or-bit mask,
//               offset, length, Btrieve type, length again
//   end marker  "ABCD" + zero byte
//
// Keys and the file name are not part of this form; they travel beside it.

#include <QByteArray>
#include <QByteArrayView>

#include "platform/db/TableDef.h"

namespace tables {

// Encodes the name and fields of `def` (file name and keys are ignored).
// Errors: throws Exception when a name does not fit its length byte or a
// field is not numbered 1, 2, 3 ... in order.
QByteArray encodeDefinition(const TableDef& def);

// Decodes one definition. Field names longer than 31 characters are cut to 31
// (only those count).
// Returns: a definition with name and fields; file name and keys empty.
// Errors: throws Exception naming the definition (when its name could be read)
// for a wrong version, a missing end marker, bytes after the end marker, a
// truncated field entry, field numbers out of order, an unknown logical or
// Btrieve type, or a "length again" that differs from the length.
TableDef decodeDefinition(QByteArrayView bytes);

}

#pragma once
// The three forms of a table name:
//   "poctrl"                                   logical name in the folder's dictionary
//   "PODETAIL.DAT;RES:PODETAIL"                file of the folder, fields of a compiled definition
//   "/co/PVData\master_GLM\GLM_r1.MKD;RES:MASTER_GLM_R1;Owner:x1y2"
//                                              file by path, with the owner name that allows writing
// Options after the first ';' are "RES:" and "Owner:" in any case and order.

#include <QString>

namespace db {

struct TableNameParts {
    QString file;       // logical name, file name or path (native separators)
    QString definition; // after "RES:", or empty
    QString owner;      // after "Owner:", or empty
    bool hasPath = false;
};

// Splits a table name. Throws EDatabaseError (status 1) for an empty name or
// an option it does not know.
TableNameParts parseTableName(const QString& tableName);

}

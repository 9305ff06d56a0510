#pragma once
// The host files reached by logical name through a folder's dictionary rather
// than by path and compiled definition: the service-management files (PARTS,
// LOCITEMS, STOCKLOC in the "SMD" folder) and the equipment-maintenance work
// orders (emwork, emwotran, emctrl, emsvcsch in the company's PVData/EMData).
// Their layouts are the host's; those without a compiled definition are given
// here in the definition-file format (tables/defs/README.md).

#include <QString>

#include <vector>

#include "host/sample/SampleLedgers.h"
#include "platform/db/TableDef.h"

struct SampleDictionaryFile {
    QString folderCode; // "SMD": the service-management folder; "EM": the company's PVData/EMData
    TableDef layout;
    std::vector<SampleRecord> records;
};

namespace SampleDictionaryFiles {

// The equipment-maintenance folder below a company folder.
inline const QString EquipmentMaintenanceFolder = QStringLiteral("PVData/EMData");

// Every dictionary file of the sample company with its records. Throws
// Exception when a layout does not read (a fault of this source, not of data).
std::vector<SampleDictionaryFile> files();

}

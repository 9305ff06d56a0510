#pragma once
// The stock of the sample company in the purchasing system's data folder: a
// main yard and an equipment shop, item classes with their ledger accounts,
// construction items with stocking and order units (some bought by the box,
// pallet or case), their stock at each location, and the vendors' own item
// codes and latest prices. Codes fit the host sample (SampleLedgers.h): class
// accounts are GL base accounts, location prefixes are GL prefixes, default
// cost codes are the sample's cost codes in the host's key form.

#include <QString>

#include <vector>

#include "host/sample/SampleLedgers.h"

namespace SampleStock {

struct DataFile {
    QString name; // logical name of the data file ("ITMMASTR", "LOCATION", ...)
    std::vector<SampleRecord> records;
};

// The stock files in the order they are written (locations and classes
// before the items that use them).
std::vector<DataFile> files();

}

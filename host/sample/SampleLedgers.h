#pragma once
// The records of the sample company's host ledgers: a construction firm with
// segmented job, cost-code, GL-account and equipment formats (SampleCompany.cpp
// gives the formats), jobs with extras, cost codes and categories with their
// group codes, standard cost codes and categories, numeric and alphabetic
// vendors with address-book companies, GL prefixes with base accounts, tax
// groups and types, equipment with cost codes, billing, and an earlier
// commitment with a change order. Keys are in the host's stored form.

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

struct SampleRecord {
    std::vector<std::pair<QString, QVariant>> fields; // field name -> QString, int, double, QDate or QTime
};

struct SampleFile {
    QString ledgerCode; // "JCM", "APM", ...: the folder the file lies below
    QString definition; // the compiled definition, which also names the file
    std::vector<SampleRecord> records;
};

namespace SampleLedgers {

// Every host ledger file of the sample company, in the order they are made;
// control files hold one record, some files none.
std::vector<SampleFile> files();

// Host keys of the sample's formats, from codes as a user types them.
QString job(const QString& typed); // "24-1001" -> "    241001"
QString costCode(const QString& typed); // "03-30-100" -> "     0330100"
QString glAccount(const QString& typed); // "01-10-14000.00" -> 25 wide
QString glBase(const QString& typed); // "14000.00" -> "   1400000"
QString equipment(const QString& typed); // "TRK-001" -> "    TRK001"
QString equipmentCostCode(const QString& typed); // "01-20" -> "        0120"

}

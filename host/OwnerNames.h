#pragma once
// Owner names of host files. The host derives each file's owner name from the
// key of its installation, so it never stores the names themselves: the name of
// a file is a keyed hash of its ledger folder's name and its file name. The
// host sets these names on all its ledger files when it creates them; the
// vendor session hands out those of the record files ("JCM_r<n>.MKD"), never
// those of the control files ("JCM_H2.MKD"), which only the host writes.

#include <QByteArray>
#include <QString>

#include <optional>

namespace OwnerNames {

// A host data file as programs name it: "<base>/Master.JCM" stands for the
// ledger folder "<base>/PVData/master_JCM" whose record type n lives in
// "JCM_r<n>.MKD".
struct HostDataFile {
    QString base; // the ledger's base folder, with a trailing '/'
    QString folderName; // "master_JCM", "New_API", "standard_BLS"
    QString extension; // "JCM", "API", "BLS"

    QString ledgerFolder() const; // base + "PVData/" + folderName (found whatever its case)
    QString recordFile(int recordType) const; // extension + "_r" + n + ".MKD"
};

// nullopt when the file name is not "<stem>.<extension>" of letters and digits.
std::optional<HostDataFile> parseDataFile(const QString& path);

// The owner name of the file fileName ("JCM_r12.MKD") in the ledger folder
// folderName ("master_JCM"), both without regard to case: 24 hexadecimal
// characters.
QString ownerName(const QByteArray& installationKey, const QString& folderName, const QString& fileName);

}

#pragma once
// The owner-name write protocol around one record type of a host file: while
// an OwnerNameWrite lives, the table is open under the owner name the vendor
// session handed out and may be written; when it ends (success or failure)
// the table is closed and given back its plain name, and the owner name is
// released and the data file closed. The caller runs the writes inside a
// transaction of the ledger's database and reopens the table afterwards.

#include <QString>

#include <memory>

class VendorSession;
class VendorDataFile;
class TtbTable;

class OwnerNameWrite final {
public:
    // Opens dataFilePath in session, acquires the owner name of recordType
    // and reopens table under it. Throws Exception when the host refuses or
    // EDatabaseError when the table cannot be opened; nothing stays held then.
    OwnerNameWrite(VendorSession& session, const QString& dataFilePath, TtbTable& table, int recordType);
    ~OwnerNameWrite();
    OwnerNameWrite(const OwnerNameWrite&) = delete;
    OwnerNameWrite& operator=(const OwnerNameWrite&) = delete;

private:
    void restore() noexcept;

    TtbTable& table_;
    QString plainName_;
    std::unique_ptr<VendorDataFile> file_;
};

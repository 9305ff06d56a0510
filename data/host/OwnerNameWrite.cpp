#include "data/host/OwnerNameWrite.h"

#include "host/VendorSession.h"
#include "platform/db/Table.h"

OwnerNameWrite::OwnerNameWrite(
    VendorSession& session, const QString& dataFilePath, TtbTable& table, int recordType)
    : table_(table)
    , plainName_(table.TableName())
{
    file_ = session.openDataFile(dataFilePath);
    try {
        const QString owner = file_->AcquireOwnerName(QStringLiteral("r"), recordType);
        table_.Close();
        table_.SetTableName(plainName_ + QStringLiteral(";Owner:") + owner);
        table_.Open();
    } catch (...) {
        restore();
        throw;
    }
}

OwnerNameWrite::~OwnerNameWrite() { restore(); }

// Closing a table and ending the host's grant do not fail once the table was
// opened; the plain name must come back on every path so that the next reader
// never holds the owner name.
void OwnerNameWrite::restore() noexcept
{
    table_.Close();
    table_.SetTableName(plainName_);
    file_->ReleaseOwnerName();
    file_->close();
}

#pragma once
// The host's own handling of its ledger files in the record manager: each host
// ledger folder is one database; every file is created with its owner name set,
// and the host writes its files under those names.

#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/db/TableDef.h"

class TtbDatabase;
class TtbTable;

namespace HostLedgerFiles {

// Where a host definition's file lies: the ledger code whose folder it is below
// ("JCM"), the ledger folder ("master_JCM") and the file ("JCM_r12.MKD").
struct LedgerFile {
    QString code;
    QString folderName;
    QString fileName;
};

// From the definition's file ("PVData\master_JCM\JCM_r12.MKD"). Throws
// Exception for a definition that is not a host ledger file.
LedgerFile ledgerFileOf(const TableDef& def);

// The ledger folder below base ("<base>/PVData/master_JCM"), found whatever
// the case of its name.
QString ledgerFolder(const QString& base, const QString& folderName);

// Creates the file of def below the ledger base folder, with the owner name
// the installation key gives it. Throws EDatabaseError when it exists.
void create(const QString& base, const TableDef& def, const QByteArray& installationKey);

// One ledger folder as the host writes it: a database component on the folder
// and tables opened under their owner names. Multi-file changes run in one
// transaction of database().
class LedgerDatabase final {
public:
    LedgerDatabase(const QString& base, const QString& folderName, QByteArray installationKey);
    ~LedgerDatabase();

    TtbDatabase& database() { return *database_; }
    const QString& folder() const { return folder_; }

    // A table over the file of definition (a file of this folder), open for
    // writing under its owner name. Throws Exception for a definition of
    // another folder, EDatabaseError when the file cannot be opened.
    std::unique_ptr<TtbTable> openForWriting(const QString& definition);
    // The same without owner name: the file can be read only.
    std::unique_ptr<TtbTable> openForReading(const QString& definition);

private:
    std::unique_ptr<TtbTable> open(const QString& definition, bool writing);

    QString base_;
    QString folder_;
    QByteArray key_;
    std::unique_ptr<TtbDatabase> database_;
};

}

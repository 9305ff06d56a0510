#pragma once
// The row source over the program's files and the host ledger files: each
// table of a design is a file of its folder, opened read-only through the
// record manager. A table name is a logical name of the folder's dictionary
// ("POHEADER") or a file name there ("JCM_r1.MKD"). Key conditions read
// through a key of the file when one starts with the condition's field (or
// the link's fields), otherwise the file is read in its key order and the
// conditions are applied to each record. Files stay open between the reads
// of a run and are closed when it ends.

#include <map>
#include <memory>

#include "platform/report/RowSource.h"

class TtbDatabase;
class TtbTable;

namespace report {

class TableRowSource final : public RowSource {
public:
    // defaultFolder: the folder of tables whose location names none.
    explicit TableRowSource(QString defaultFolder);
    ~TableRowSource() override;

    QStringList fieldNames(const TableLocation& table) override;
    void read(const TableLocation& table, const std::vector<FieldCondition>& conditions,
        const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit) override;
    void endRun() override;

private:
    struct OpenFile;
    OpenFile& open(const TableLocation& location);

    QString defaultFolder_;
    std::map<QString, std::unique_ptr<TtbDatabase>> databases_; // by folder
    std::map<std::pair<QString, QString>, std::unique_ptr<OpenFile>> files_; // by folder and lower-case name
};

}

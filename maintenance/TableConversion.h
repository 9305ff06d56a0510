#pragma once
// The table conversion of the data upgrade: every table of the old folder is
// copied record by record into the table of the same name in the new folder
// (the item classes' earlier name ICCAT into ICCLASS), field by field by
// name through both folders' dictionaries, with the rules of the upgrade:
//   POVAR, POVARDET   povarno becomes text right-justified to 5 when whole
//   ICCLASS, ITMMASTR category goes into class; itemcode in upper case
//   other tables      ponumber trimmed; itemcode in upper case; a value
//                     that cannot be stored is logged and left empty
//   POCTRL            order type 1 in use when none is
//   SYSDESC           "Physical" becomes "Delivery Docket"
//   ICTRANS, ICISSUE  debitac from the old glaccount
//   USERS             every user may use order type 1 when none may use any
// A record that cannot be stored is logged and makes the conversion
// incomplete, as does a table that cannot be opened: the caller then keeps
// the old folder.

#include <functional>

#include <QString>
#include <QStringList>

class TtbDatabase;
class UpgradeLog;
struct StoreTable;

struct ConversionFeedback {
    std::function<void(const QString& table)> table; // the table being converted, upper case
    std::function<void(qint64 records)> begin; // records of the table
    std::function<void()> advance; // one record read
};

class TableConversion final {
public:
    // source and target name the old and the new folder (aliases "OrigDATA"
    // and "NEWDATA"); the target holds the empty files of this version.
    TableConversion(
        TtbDatabase& source, TtbDatabase& target, UpgradeLog& log, ConversionFeedback feedback = {});

    // Writes the opening lines, the skipped tables, each table's lines and
    // the closing line to the log. Returns whether every table converted
    // completely. Throws Exception when the log cannot be written or a
    // folder's dictionary cannot be read.
    bool Run();

    // Table names of a folder's dictionary whose table exists, without "X$"
    // names, sorted without regard to case.
    static QStringList TableList(TtbDatabase& database);

private:
    bool ConvertTable(const QString& sourceName, const QString& targetName);
    void CopyRecords(const StoreTable& source, const StoreTable& target, const QString& targetName,
        qint64& records, QStringList& skippedFields, bool& complete);

    TtbDatabase& source_;
    TtbDatabase& target_;
    UpgradeLog& log_;
    ConversionFeedback feedback_;
};

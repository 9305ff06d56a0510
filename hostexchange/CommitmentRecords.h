#pragma once
// The records of JCCommit.TXT, the host job cost's commitment import: C (an
// order), CI (an order line), CCO (a change order) and CCOI (a change-order
// line), each built from the current record of its data set.

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

class TDataSet;

struct CommitmentFileSettings {
    QString dateFormat; // the program's short date format (Qt form)
    QDateTime now; // the recent-date rule counts back from here
    bool useUnits = false; // CONTROL useunits: unit rates are written
    bool autoCommitCOs = false; // CONTROL autocommitcos
    bool sendCommitted = true; // "Send Orders as Committed"
    bool lineDescriptionToScope = true; // "Send Line Description to Scope"
    // PORETRULE parameter1 of a retention code (any case); 0 when none.
    std::function<double(const QString& code)> retention;
    // Whether a line with a job keeps units in the host (its cost type from
    // the standard category, else the standard cost code, and the job-cost
    // control's flag for that type).
    std::function<bool(const QString& costCode, const QString& category)> keepsUnits;
};

// Which CI record a line gives.
enum class CommitmentItemKind {
    New, // a line of an order sent whole
    Resent, // a line the host lacks, or a unit-rate line added on a receipt
    ChangeOrderNew, // a line a change order added
};

// The fields of an order line (PODETAIL) that its CI record takes, as the
// line's data set gives them; a send that reads only these of many lines
// fills them itself.
struct CommitmentLine {
    QString ponumber;
    int poline = 0;
    QString description;
    QString retentionCode;
    QDateTime deliveryDate; // null when the line has none
    QString job;
    QString extra;
    QString costCode;
    QString category;
    QString taxGroup;
    double taxAmount = 0;
    double quantity = 0; // origqtyordered
    double unitRate = 0;
    QString unitOfMeasure;
    double extendedValue = 0; // origextendedvalue

    // The fields of the current record of line.
    static CommitmentLine of(const TDataSet& line);
};

namespace CommitmentRecords {

// The C record of the order in header; subcontract is its POHEADSD record
// when it has exactly one (a subcontract order without one ends at field 10).
QString commitment(const TDataSet& header, const TDataSet* subcontract, const CommitmentFileSettings& settings);

// The CI record of the order line in line. orderType is the potype of its
// order, nullopt when the order was not found.
QString item(const TDataSet& line, const std::optional<QString>& orderType, CommitmentItemKind kind,
    const CommitmentFileSettings& settings);
QString item(const CommitmentLine& line, const std::optional<QString>& orderType, CommitmentItemKind kind,
    const CommitmentFileSettings& settings);

// The CCO record of the change order in changeOrder.
QString changeOrder(const TDataSet& changeOrder, const CommitmentFileSettings& settings);

// The CCOI record of the change-order line in line, for order line orderLine.
QString changeOrderItem(const TDataSet& line, int orderLine);

}

#pragma once
// JCCommit.TXT, the commitment import of the host's job cost: records C (a
// commitment), CI (a commitment item), CCO (a change order) and CCOI (a
// change-order item). Keys come out in the host's stored form: order numbers
// right-justified to 12 when they are whole numbers, change-order numbers
// right-justified to 5.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

struct CommitmentRecord {
    int line = 0;
    QString order; // SUB
    int type = 2; // STYPE: 1 subcontract, 2 other
    QString description; // SDESC
    QString vendor; // SVENDOR
    std::optional<QDate> date;
    double retention = 0;
    bool committed = false; // SCMMTED
};

struct CommitmentItemRecord {
    int line = 0;
    QString order; // ISUB
    int item = 0; // ITEM
    QString description; // IDESC
    QString job;
    QString extra;
    QString costCode;
    QString category;
    QString taxGroup;
    std::optional<double> units;
    std::optional<double> unitRate;
    std::optional<double> amount; // absent on the lines a change order adds
};

struct ChangeOrderRecord {
    int line = 0;
    QString order; // USUB
    QString changeOrder; // USCO
    QString description; // UDESC
    std::optional<QDate> date;
    int status = 1; // USTATUS: 1 pending, 5 committed at import
    QString requestedBy;
};

struct ChangeOrderItemRecord {
    int line = 0;
    QString order; // UISUB
    QString changeOrder; // UISCO
    int item = 0; // UITEM
    double units = 0; // UIUNITS
    double amount = 0; // UIAMT
};

struct CommitmentImportFile {
    std::vector<CommitmentRecord> commitments;
    std::vector<CommitmentItemRecord> items;
    std::vector<ChangeOrderRecord> changeOrders;
    std::vector<ChangeOrderItemRecord> changeOrderItems;

    // Reads and checks the whole file (dates in the host's date style). A
    // commitment, item, change order or change-order item given twice refuses
    // the file. Throws EImportRefused.
    static CommitmentImportFile read(const QString& path, int dateStyle);
};

namespace CommitmentKeys {
QString order(const QString& text); // right-justified to 12 when a whole number
QString changeOrder(const QString& text); // trimmed, right-justified to 5
}

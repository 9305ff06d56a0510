#pragma once
// The inventory-cost imports: icexport.Txt for the host's job cost (records DC,
// a direct cost on a job, and GL, a ledger entry) and Eqexport.Txt for the
// host's equipment (record C, an equipment cost, always 29 fields).

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct DirectCostRecord {
    int line = 0;
    QString job;
    QString extra;
    QString costCode;
    QString category;
    std::optional<QDate> date;
    std::optional<QDate> accountingDate;
    QString description;
    std::optional<double> units;
    std::optional<double> unitCost;
    double amount = 0;
    QString debitAccount;
    QString creditAccount;
    QStringList references; // the quoted references and billing item after the accounts
};

struct LedgerEntryRecord {
    int line = 0;
    std::optional<QDate> date;
    std::optional<QDate> accountingDate;
    QString description;
    double amount = 0;
    QString debitAccount;
    QString creditAccount;
    QStringList references;
};

struct DirectCostImportFile {
    std::vector<DirectCostRecord> directCosts;
    std::vector<LedgerEntryRecord> ledgerEntries;
    QStringList lines; // the records as read, in file order

    // Throws EImportRefused.
    static DirectCostImportFile read(const QString& path, int dateStyle);
};

struct EquipmentCostRecord {
    int line = 0;
    QString equipment;
    QString costCode;
    double units = 0;
    double unitCost = 0;
    double amount = 0;
    std::optional<QDate> date;
    QString description;
    QString item;
    QString reference;
    std::optional<QDate> accountingDate;
    QString creditAccount;
};

struct EquipmentCostImportFile {
    std::vector<EquipmentCostRecord> costs;
    QStringList lines;

    // Throws EImportRefused.
    static EquipmentCostImportFile read(const QString& path, int dateStyle);
};

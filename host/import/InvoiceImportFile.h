#pragma once
// APInv.txt, the invoice import of the host's accounts payable: records APIF
// (an invoice), each followed by its APDF records (distribution lines), each of
// those by its APTXF records (the tax of one tax type on the line).

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

struct InvoiceTaxRecord {
    int line = 0;
    QString taxType;
    double actual = 0;
    double liability = 0;
};

struct InvoiceDistributionRecord {
    int line = 0;
    QString order;
    std::optional<int> orderLine;
    QString equipment;
    QString equipmentCostCode;
    QString job;
    QString extra;
    QString costCode;
    QString category;
    QString billingItem;
    QString glAccount;
    QString taxGroup;
    std::optional<double> units;
    std::optional<double> rate;
    double amount = 0;
    double actualTax = 0;
    double liabilityTax = 0;
    double retention = 0;
    QString description;
    QString approver;
    std::vector<InvoiceTaxRecord> taxes;
};

struct InvoiceOneTimeVendor {
    QString name;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
};

struct InvoiceRecord {
    int line = 0;
    QString vendor; // OIVND: whole numbers right-justified to 10
    QString invoice; // OIINV: whole numbers right-justified to 15
    QString description;
    double gross = 0;
    double tax = 0;
    double discount = 0;
    std::optional<QDate> invoiceDate;
    std::optional<QDate> receivedDate;
    std::optional<QDate> discountDate;
    std::optional<QDate> paymentDate;
    std::optional<QDate> accountingDate;
    std::optional<InvoiceOneTimeVendor> oneTimeVendor;
    std::vector<InvoiceDistributionRecord> lines;
};

struct InvoiceImportFile {
    std::vector<InvoiceRecord> invoices;

    // Reads and checks the whole file. A line before the first invoice, a tax
    // line before the first distribution line of its invoice, or an invoice
    // given twice refuses the file. Throws EImportRefused.
    static InvoiceImportFile read(const QString& path, int dateStyle);
};

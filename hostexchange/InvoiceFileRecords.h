#pragma once
// The records of APInv.txt, the host payables' invoice import: APIF (an
// invoice), APDF (a distribution line) and APTXF (the tax of one tax type on
// a line), each built from the current record of its data set. Money is
// counted in whole cents (RoundToCents) so that the amounts of an invoice add
// up exactly; a line's tax is split into actual and liability shares, and
// the shares of its prorated tax per tax type are held within the line's
// totals by TLimitTax.

#include <functional>
#include <optional>

#include <QString>

class TDataSet;

struct InvoiceFileSettings {
    QString dateFormat; // the program's short date format (Qt form)
    bool useUnits = false; // CONTROL useunits: unit rates are written
    bool sendItems = false; // billing installed and "Send Item Code to AP as Billing Standard Item" ticked
    bool taxInUse = false; // the host's tax module: APTXF records are written
    // Whether a line with a job keeps units in the host (the cost-type rule
    // of the commitment file); unset: only a line without a job keeps units.
    std::function<bool(const QString& costCode, const QString& category)> keepsUnits;
    // TRATE of the host tax type (exact case); a type the host lacks counts
    // at rate 0.
    std::function<double(const QString& taxType)> taxRate;
};

// The actual and liability shares of a tax amount.
struct TaxShares {
    double actual = 0;
    double liability = 0;
};

namespace InvoiceFileRecords {

// The amount split in the proportion of actual to liability; both unchanged
// when they add up to 0.
TaxShares SplitTax(double actual, double liability, double amount);

// The line's actual and liability tax (its prorated tax split between them).
TaxShares LineTaxShares(const TDataSet& line);

// The line's amount in cents: its value, add-on share and receipt add-on
// share, each in whole cents.
qint64 LineCents(const TDataSet& line);

// The APIF record of the invoice in header. lineCents is the sum of
// LineCents, taxCents the sum of the lines' actual tax shares in cents;
// oneTimeVendor: the host vendor has type 4 (its name and address follow).
QString invoice(const TDataSet& header, qint64 lineCents, qint64 taxCents, bool oneTimeVendor,
    const InvoiceFileSettings& settings);

// The APDF record of the invoice line in line; nullopt when its amount is 0.
std::optional<QString> distribution(const TDataSet& line, const InvoiceFileSettings& settings);

// Whether the line's tax goes by tax type: the tax module is in use and
// the line has both kinds of tax.
bool TaxTypesWritten(const TDataSet& line, const InvoiceFileSettings& settings);

// The APTXF records of the line, one per INVTAX record in taxes (ranged on
// the line, in index order); none when the tax module is not in use or the
// line lacks either kind of tax.
QStringList taxes(const TDataSet& line, TDataSet& taxes, const InvoiceFileSettings& settings);

}

// Keeps the shares of one line's prorated tax within its actual and
// liability totals: a share that would pass its total, and the last share,
// take what is left of it, so the shares add up to the totals exactly.
class TLimitTax final {
public:
    void SetActualTaxTotal(double total) { actualTotal_ = total; }
    void SetLiabilityTaxTotal(double total) { liabilityTotal_ = total; }
    double ActualTaxTotal() const { return actualTotal_; }
    double LiabilityTaxTotal() const { return liabilityTotal_; }

    double AddACTax(bool last, double share) { return add(actualTotal_, actualSum_, last, share); }
    double AddLBTax(bool last, double share) { return add(liabilityTotal_, liabilitySum_, last, share); }

private:
    static double add(double total, double& sum, bool last, double share);

    double actualTotal_ = 0;
    double liabilityTotal_ = 0;
    double actualSum_ = 0;
    double liabilitySum_ = 0;
};

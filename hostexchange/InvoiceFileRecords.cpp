#include "hostexchange/InvoiceFileRecords.h"

#include <QStringList>

#include "data/Money.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "hostexchange/ImportRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldAccess.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Cents back to an amount of the file, with two decimals.
QString amountOf(qint64 cents) { return ImportForms::fixed(static_cast<double>(cents) / 100.0, 2); }

QString plausibleDate(const TDataSet& data, const char* name, const QString& format)
{
    const TField& field = fieldOf(data, name);
    if (field.IsNull())
        return QString();
    const QDate day = field.AsDateTime().date();
    return IsPlausibleDate(day) ? ImportForms::date(day, format) : QString();
}

QString invoiceSubject(const TDataSet& data)
{
    return QStringLiteral("vendor %1 invoice %2").arg(text(data, "supplier").trimmed(), text(data, "invoiceno").trimmed());
}

// The distribution line's description: of its first 100 characters the
// blank, + - $ % &, digits and letters are kept and a double quote becomes
// ''; then the first 30.
QString lineDescription(const QString& value)
{
    QString kept;
    for (QChar c : QStringView(value).left(100)) {
        const char16_t u = c.unicode();
        if (c == QLatin1Char('"'))
            kept += QStringLiteral("''");
        else if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')
            || QStringView(u" +-$%&").contains(c))
            kept += c;
    }
    return kept.left(30);
}

bool keepsUnits(const TDataSet& line, const InvoiceFileSettings& settings)
{
    if (text(line, "job").trimmed().isEmpty())
        return true;
    return settings.keepsUnits && settings.keepsUnits(text(line, "costcode"), text(line, "category"));
}

}

namespace InvoiceFileRecords {

TaxShares SplitTax(double actual, double liability, double amount)
{
    if (actual + liability == 0)
        return { actual, liability };
    const double share = amount * liability / (actual + liability);
    return { amount - share, share };
}

TaxShares LineTaxShares(const TDataSet& line)
{
    TaxShares shares { RoundToCents(number(line, "taxAC")) / 100.0, RoundToCents(number(line, "taxLB")) / 100.0 };
    const double prorated = number(line, "proratetaxamt");
    if (prorated != 0)
        shares = SplitTax(shares.actual, shares.liability,
            RoundToCents(number(line, "tax")) / 100.0 + RoundToCents(prorated) / 100.0);
    return shares;
}

qint64 LineCents(const TDataSet& line)
{
    return RoundToCents(number(line, "valuereceived")) + RoundToCents(number(line, "prorateamount"))
        + RoundToCents(number(line, "recprorate"));
}

QString invoice(const TDataSet& header, qint64 lineCents, qint64 taxCents, bool oneTimeVendor,
    const InvoiceFileSettings& settings)
{
    ImportRecord record(QStringLiteral("APIF"), invoiceSubject(header));
    record.bare(text(header, "supplier"));
    record.quoted(text(header, "invoiceno"));
    record.quoted(text(header, "description").replace(QLatin1Char('"'), QStringLiteral("''")).left(30));
    record.bare(amountOf(lineCents + taxCents));
    record.bare(amountOf(taxCents));
    record.bare(ImportForms::fixed(number(header, "discount"), 2));
    record.bare(QStringLiteral("0.00"));
    for (const char* day : { "invdate", "datereceived", "discountdate", "paymentdate", "accountingdate" })
        record.bare(plausibleDate(header, day, settings.dateFormat));
    record.empty().empty();
    if (oneTimeVendor)
        for (const char* part : { "vendorname", "vendoradd1", "vendoradd2", "vendorcity", "vendorstate", "vendorzip" })
            record.quoted(text(header, part));
    return record.line();
}

std::optional<QString> distribution(const TDataSet& line, const InvoiceFileSettings& settings)
{
    const double value
        = RoundCurrency(number(line, "valuereceived") + number(line, "prorateamount") + number(line, "recprorate"));
    if (value == 0)
        return std::nullopt;
    ImportRecord record(QStringLiteral("APDF"), invoiceSubject(line));
    const QString order = text(line, "ponumber");
    const int orderLine = fieldOf(line, "poline").AsInteger();
    if (orderLine >= 1 && !order.startsWith(QLatin1String("RA")))
        record.bare(order).integer(orderLine);
    else
        record.empty().empty();
    const QString equipment = text(line, "equipment");
    const QString eqCostCode = text(line, "equipcostcode");
    if (!equipment.trimmed().isEmpty() && !eqCostCode.trimmed().isEmpty())
        record.bare(equipment).bare(eqCostCode);
    else
        record.empty().empty();
    const QString costCode = text(line, "costcode");
    record.bare(text(line, "job")).bare(text(line, "extra")).bare(costCode).bare(text(line, "category"));
    if (settings.sendItems && !costCode.trimmed().isEmpty())
        record.quoted(text(line, "itemcode").left(10));
    else
        record.empty();
    record.empty();
    record.bare(FormatGLAccount(text(line, "glaccount")));
    record.empty();
    record.bare(ImportForms::fixed(number(line, "ppspercent"), 2));
    record.bare(text(line, "taxgroup"));
    const double quantity = number(line, "qtyreceived");
    record.bare(keepsUnits(line, settings) ? ImportForms::number(quantity) : QString());
    record.bare(settings.useUnits && quantity != 0 ? ImportForms::fixed(number(line, "rate"), 4) : QString());
    const TaxShares shares = LineTaxShares(line);
    const qint64 actualCents = RoundToCents(shares.actual);
    record.bare(amountOf(LineCents(line) + actualCents));
    record.bare(amountOf(actualCents));
    record.bare(amountOf(RoundToCents(shares.liability)));
    record.empty();
    record.bare(ImportForms::fixed(number(line, "retention"), 2));
    record.bare(QStringLiteral("0.00"));
    record.bare(QStringLiteral("F"));
    for (int n = 25; n <= 30; ++n)
        record.empty();
    const double odometer = number(line, "eqodometer");
    record.bare(odometer != 0 ? ImportForms::fixed(odometer, 2) : QString());
    record.quoted(lineDescription(text(line, "description")));
    record.quoted(text(line, "approvalid").left(10));
    return record.line();
}

bool TaxTypesWritten(const TDataSet& line, const InvoiceFileSettings& settings)
{
    return settings.taxInUse && number(line, "taxLB") != 0 && number(line, "taxAC") != 0;
}

QStringList taxes(const TDataSet& line, TDataSet& taxes, const InvoiceFileSettings& settings)
{
    QStringList records;
    if (!TaxTypesWritten(line, settings) || taxes.IsEmpty())
        return records;
    const double actual = RoundToCents(number(line, "taxAC")) / 100.0;
    const double liability = RoundToCents(number(line, "taxLB")) / 100.0;
    const double prorated = number(line, "proratetaxamt");
    const double prorateAmount = number(line, "prorateamount");
    const TaxShares totals = SplitTax(actual, liability, prorated);
    TLimitTax limit;
    limit.SetActualTaxTotal(totals.actual);
    limit.SetLiabilityTaxTotal(totals.liability);
    double computed = 0;
    double given = 0;
    const int count = taxes.RecordCount();
    int k = 0;
    for (taxes.First(); !taxes.Eof(); taxes.Next()) {
        ++k;
        const QString type = text(taxes, "TaxType");
        const double rate = settings.taxRate ? settings.taxRate(type) : 0.0;
        double share = RoundToCents(prorateAmount * rate / 100.0) / 100.0;
        computed += share;
        if ((prorateAmount > 0 && computed > prorated) || (prorateAmount <= 0 && computed < prorated))
            share = prorated - given;
        given += share;
        const TaxShares split = SplitTax(actual, liability, share);
        const double actualShare = limit.AddACTax(k == count, RoundToCents(split.actual) / 100.0);
        const double liabilityShare = limit.AddLBTax(k == count, RoundToCents(split.liability) / 100.0);
        ImportRecord record(QStringLiteral("APTXF"), invoiceSubject(line));
        record.bare(type);
        record.bare(amountOf(RoundToCents(number(taxes, "ActualTax")) + RoundToCents(actualShare)
            + RoundToCents(number(taxes, "ProrateAC"))));
        record.bare(amountOf(RoundToCents(number(taxes, "LiabilityTa")) + RoundToCents(liabilityShare)
            + RoundToCents(number(taxes, "ProrateLB"))));
        records << record.lineEndingAtLastField();
    }
    return records;
}

}

double TLimitTax::add(double total, double& sum, bool last, double share)
{
    double result = share;
    if (total == 0)
        result = 0;
    else if (last || (total > 0 && sum + share > total) || (total < 0 && sum + share < total))
        result = total - sum;
    sum += result;
    return result;
}

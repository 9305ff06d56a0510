/*
 * Turns the current record of an invoice, line or tax data set into the text of an import record,
 * keeping nothing between calls. The caller walks an invoice's lines first, because the invoice
 * record needs the summed cents of LineCents and of the actual shares from LineTaxShares. A
 * distribution record takes its amounts from the same two functions, so they round as those sums
 * do. Tax records divide a line's prorated tax by tax type and then into actual and liability,
 * with one TLimitTax per line carrying the running sums.
 */
#include "hostexchange/InvoiceFileRecords.h"

#include <QStringList>

#include "data/Money.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "hostexchange/ImportRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldAccess.h"

namespace {

using namespace Qt::StringLiterals;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Cents back to an amount of the file, with two decimals.
QString amountOf(qint64 cents) { return ImportForms::fixed(static_cast<double>(cents) / 100.0, 2); }

// A null or implausible date gives an empty text, which the caller still writes as a field, so the
// fields after it keep their places.
QString plausibleDate(const TDataSet& data, const QString& name, const QString& format)
{
    const TField& field = fieldOf(data, name);
    if (field.IsNull())
        return QString();
    const QDate day = field.AsDateTime().date();
    return IsPlausibleDate(day) ? ImportForms::date(day, format) : QString();
}

// Works on a header or a line, as both carry supplier and invoiceno.
QString invoiceSubject(const TDataSet& data)
{
    return QStringLiteral("vendor %1 invoice %2").arg(text(data, u"supplier"_s).trimmed(), text(data, u"invoiceno"_s).trimmed());
}

// The distribution line's description: of the first 100 characters of its
// plain text (whatever the company's rich-text setting) the blank, + - $ %
// &, digits and letters are kept and a double quote becomes ''; then the
// first 30.
QString lineDescription(const QString& value)
{
    QString kept;
    const QString plain = RichTextToPlain(value);
    // The letter test is by range, so accented letters are dropped.
    for (QChar c : QStringView(plain).left(100)) {
        const char16_t u = c.unicode();
        if (c == QLatin1Char('"'))
            kept += QStringLiteral("''");
        else if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')
            || QStringView(u" +-$%&").contains(c))
            kept += c;
    }
    // The cut comes after the replacement, so a double quote uses up two of the 30 characters.
    return kept.left(30);
}

bool keepsUnits(const TDataSet& line, const InvoiceFileSettings& settings)
{
    if (text(line, u"job"_s).trimmed().isEmpty())
        return true;
    return settings.keepsUnits && settings.keepsUnits(text(line, u"costcode"_s), text(line, u"category"_s));
}

}

namespace InvoiceFileRecords {

// The actual share is what the liability share leaves, so nothing of the amount is lost: actual 6,
// liability 2 and amount 4 give liability 4 * 2 / 8 = 1 and actual 3. The shares are not rounded
// here.
TaxShares SplitTax(double actual, double liability, double amount)
{
    if (actual + liability == 0)
        return { actual, liability };
    const double share = amount * liability / (actual + liability);
    return { amount - share, share };
}

TaxShares LineTaxShares(const TDataSet& line)
{
    TaxShares shares { RoundToCents(number(line, u"taxAC"_s)) / 100.0, RoundToCents(number(line, u"taxLB"_s)) / 100.0 };
    const double prorated = number(line, u"proratetaxamt"_s);
    // The stored shares then serve only as the proportion: with taxAC 6, taxLB 2, tax 8 and 4
    // prorated, 12 is split into 9 and 3.
    if (prorated != 0)
        shares = SplitTax(shares.actual, shares.liability,
            RoundToCents(number(line, u"tax"_s)) / 100.0 + RoundToCents(prorated) / 100.0);
    return shares;
}

qint64 LineCents(const TDataSet& line)
{
    // Rounding each part before adding can differ from rounding the sum: three parts of 1.004 make
    // 300 cents, not 301.
    return RoundToCents(number(line, u"valuereceived"_s)) + RoundToCents(number(line, u"prorateamount"_s))
        + RoundToCents(number(line, u"recprorate"_s));
}

QString invoice(const TDataSet& header, qint64 lineCents, qint64 taxCents, bool oneTimeVendor,
    const InvoiceFileSettings& settings)
{
    ImportRecord record(QStringLiteral("APIF"), invoiceSubject(header));
    record.bare(text(header, u"supplier"_s));
    record.quoted(text(header, u"invoiceno"_s));
    record.quoted(text(header, u"description"_s).replace(QLatin1Char('"'), QStringLiteral("''")).left(30));
    // The total includes actual tax but not liability tax, which appears only on the line records.
    record.bare(amountOf(lineCents + taxCents));
    record.bare(amountOf(taxCents));
    record.bare(ImportForms::fixed(number(header, u"discount"_s), 2));
    record.bare(QStringLiteral("0.00"));
    for (const QString& day : { u"invdate"_s, u"datereceived"_s, u"discountdate"_s, u"paymentdate"_s, u"accountingdate"_s })
        record.bare(plausibleDate(header, day, settings.dateFormat));
    record.empty().empty();
    if (oneTimeVendor)
        for (const QString& part : { u"vendorname"_s, u"vendoradd1"_s, u"vendoradd2"_s, u"vendorcity"_s,
                 u"vendorstate"_s, u"vendorzip"_s })
            record.quoted(text(header, part));
    return record.line();
}

std::optional<QString> distribution(const TDataSet& line, const InvoiceFileSettings& settings)
{
    // The parts are added with their signs, so 50.00 with a prorated -50.00 also yields no record.
    const double value
        = RoundCurrency(number(line, u"valuereceived"_s) + number(line, u"prorateamount"_s) + number(line, u"recprorate"_s));
    if (value == 0)
        return std::nullopt;
    ImportRecord record(QStringLiteral("APDF"), invoiceSubject(line));
    const QString order = text(line, u"ponumber"_s);
    const int orderLine = fieldOf(line, u"poline"_s).AsInteger();
    // Order and order line are written as a pair or both left empty; the RA test is
    // case-sensitive.
    if (orderLine >= 1 && !order.startsWith(QLatin1String("RA")))
        record.bare(order).integer(orderLine);
    else
        record.empty().empty();
    const QString equipment = text(line, u"equipment"_s);
    const QString eqCostCode = text(line, u"equipcostcode"_s);
    if (!equipment.trimmed().isEmpty() && !eqCostCode.trimmed().isEmpty())
        record.bare(equipment).bare(eqCostCode);
    else
        record.empty().empty();
    const QString costCode = text(line, u"costcode"_s);
    record.bare(text(line, u"job"_s)).bare(text(line, u"extra"_s)).bare(costCode).bare(text(line, u"category"_s));
    if (settings.sendItems && !costCode.trimmed().isEmpty())
        record.quoted(text(line, u"itemcode"_s).left(10));
    else
        record.empty();
    record.empty();
    record.bare(FormatGLAccount(text(line, u"glaccount"_s)));
    record.empty();
    record.bare(ImportForms::fixed(number(line, u"ppspercent"_s), 2));
    record.bare(text(line, u"taxgroup"_s));
    const double quantity = number(line, u"qtyreceived"_s);
    // Units not kept leave the field empty, while a kept quantity of zero is written as a number.
    record.bare(keepsUnits(line, settings) ? ImportForms::number(quantity) : QString());
    record.bare(settings.useUnits && quantity != 0 ? ImportForms::fixed(number(line, u"rate"_s), 4) : QString());
    const TaxShares shares = LineTaxShares(line);
    // Rounded once and used in both the amount and the tax field, so the two agree to the cent.
    const qint64 actualCents = RoundToCents(shares.actual);
    record.bare(amountOf(LineCents(line) + actualCents));
    record.bare(amountOf(actualCents));
    record.bare(amountOf(RoundToCents(shares.liability)));
    record.empty();
    record.bare(ImportForms::fixed(number(line, u"retention"_s), 2));
    record.bare(QStringLiteral("0.00"));
    record.bare(QStringLiteral("F"));
    // The counter is the field's position in the record, counting APDF as field 1.
    for (int n = 25; n <= 30; ++n)
        record.empty();
    const double odometer = number(line, u"eqodometer"_s);
    record.bare(odometer != 0 ? ImportForms::fixed(odometer, 2) : QString());
    record.quoted(lineDescription(text(line, u"description"_s)));
    record.quoted(text(line, u"approvalid"_s).left(10));
    return record.line();
}

bool TaxTypesWritten(const TDataSet& line, const InvoiceFileSettings& settings)
{
    return settings.taxInUse && number(line, u"taxLB"_s) != 0 && number(line, u"taxAC"_s) != 0;
}

QStringList taxes(const TDataSet& line, TDataSet& taxes, const InvoiceFileSettings& settings)
{
    QStringList records;
    if (!TaxTypesWritten(line, settings) || taxes.IsEmpty())
        return records;
    const double actual = RoundToCents(number(line, u"taxAC"_s)) / 100.0;
    const double liability = RoundToCents(number(line, u"taxLB"_s)) / 100.0;
    const double prorated = number(line, u"proratetaxamt"_s);
    const double prorateAmount = number(line, u"prorateamount"_s);
    // These totals cover the prorated tax alone; the tax already stored per type is added when
    // each record is written.
    const TaxShares totals = SplitTax(actual, liability, prorated);
    TLimitTax limit;
    limit.SetActualTaxTotal(totals.actual);
    limit.SetLiabilityTaxTotal(totals.liability);
    double computed = 0;
    double given = 0;
    // The count must match the records walked below, since it tells which type is last and takes
    // the remainder.
    const int count = taxes.RecordCount();
    int k = 0;
    for (taxes.First(); !taxes.Eof(); taxes.Next()) {
        ++k;
        const QString type = text(taxes, u"TaxType"_s);
        const double rate = settings.taxRate ? settings.taxRate(type) : 0.0;
        double share = RoundToCents(prorateAmount * rate / 100.0) / 100.0;
        computed += share;
        // Once the computed shares pass the prorated tax, a type gets only what is left: 4.00
        // prorated on an amount of 40 at rates 6 and 5 gives 2.40, then 1.60 instead of 2.00.
        // Later types get 0. For a negative amount the comparison is reversed.
        if ((prorateAmount > 0 && computed > prorated) || (prorateAmount <= 0 && computed < prorated))
            share = prorated - given;
        given += share;
        const TaxShares split = SplitTax(actual, liability, share);
        // If the rates yield too little, the last type makes up the difference here: totals of
        // 3.00 and 1.00 with 1.80 and 0.60 already given leave it 1.20 and 0.40.
        const double actualShare = limit.AddACTax(k == count, RoundToCents(split.actual) / 100.0);
        const double liabilityShare = limit.AddLBTax(k == count, RoundToCents(split.liability) / 100.0);
        ImportRecord record(QStringLiteral("APTXF"), invoiceSubject(line));
        record.bare(type);
        record.bare(amountOf(RoundToCents(number(taxes, u"ActualTax"_s)) + RoundToCents(actualShare)
            + RoundToCents(number(taxes, u"ProrateAC"_s))));
        record.bare(amountOf(RoundToCents(number(taxes, u"LiabilityTa"_s)) + RoundToCents(liabilityShare)
            + RoundToCents(number(taxes, u"ProrateLB"_s))));
        // Unlike the invoice and distribution records, this one has no comma after its last field.
        records << record.lineEndingAtLastField();
    }
    return records;
}

}

// The sum is updated through the reference, so each share must be added exactly once and in order.
// With a total of 3.00, shares of 1.80 and 1.50 become 1.80 and 1.20; a negative total is limited
// from below in the same way.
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

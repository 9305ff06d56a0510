/*
 * Picks how many decimals a number field shows with by matching its type, lower-cased name and
 * stored definition against two fixed name sets. Each set is built on first use and only read
 * afterwards, so a lookup costs one hash probe. The rule takes nothing but the field and keeps no
 * state between calls, which lets it be handed to TField as a plain function pointer. Text made
 * from a bare amount skips the rule and takes the two-decimal constant directly.
 */
#include "data/MoneyFormat.h"

#include <QSet>

#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"

namespace {

constexpr int amountDecimals = 2;
constexpr int unitCostDecimals = 4;

// Unit costs, prices and rates of one unit (any type), in lower case.
const QSet<QString>& unitCostNames()
{
    // Entries must be lower case, because the caller lower-cases the field name before looking it
    // up; one with a capital would never match.
    static const QSet<QString> names = [] {
        QSet<QString> set { QStringLiteral("unitrate"), QStringLiteral("unitcost"), QStringLiteral("unitprice"),
            QStringLiteral("unitbuyprice"), QStringLiteral("rate"), QStringLiteral("recrate"),
            QStringLiteral("confirmedrate"), QStringLiteral("credrate"), QStringLiteral("thistranunitrate"),
            QStringLiteral("adjustedunitrate"), QStringLiteral("markeduprate"), QStringLiteral("markuprate"),
            QStringLiteral("averagecost"), QStringLiteral("avgcost"), QStringLiteral("standardcost"),
            QStringLiteral("mostrecentcost"), QStringLiteral("mostrecentprice"), QStringLiteral("lastprice"),
            QStringLiteral("level1price"), QStringLiteral("price"), QStringLiteral("contractprice"),
            QStringLiteral("iucost"), QStringLiteral("iuprice") };
        // Adds break1price to break6price.
        for (int k = 1; k <= 6; ++k)
            set << QStringLiteral("break%1price").arg(k);
        return set;
    }();
    return names;
}

// Amounts the files keep in FLOAT columns, and the windows' calculated
// amounts of float type, in lower case.
const QSet<QString>& floatAmountNames()
{
    // A float amount missing here shows as stored unless its column is a two-decimal NUMERIC;
    // currency fields need no entry.
    static const QSet<QString> names { QStringLiteral("valuereceived"), QStringLiteral("valuethistran"),
        QStringLiteral("origpovalue"), QStringLiteral("origvalue"), QStringLiteral("currvalue"),
        QStringLiteral("valueonhand"), QStringLiteral("issuevalue"), QStringLiteral("extendedcost"),
        QStringLiteral("extendedvalue"), QStringLiteral("amount"), QStringLiteral("credamount"),
        QStringLiteral("credtax"), QStringLiteral("rectaxamt"), QStringLiteral("taxamount"),
        QStringLiteral("taxamt"), QStringLiteral("taxtotal"), QStringLiteral("recamt"), QStringLiteral("tax"),
        QStringLiteral("linetax"), QStringLiteral("cost"), QStringLiteral("retentionoverride"),
        QStringLiteral("maxcovalue"), QStringLiteral("mincovalue"), QStringLiteral("po1oramt"),
        QStringLiteral("po2oramt"), QStringLiteral("po3oramt"), QStringLiteral("po4oramt"),
        QStringLiteral("pocommitlmt"), QStringLiteral("grandtotal"), QStringLiteral("revval"),
        QStringLiteral("cotaxvalue"), QStringLiteral("revtaxval"), QStringLiteral("prepostamt"),
        QStringLiteral("preposttaxamt"), QStringLiteral("total"), QStringLiteral("valueremaining"),
        QStringLiteral("grossvalue"), QStringLiteral("trfrvalue"), QStringLiteral("extcost"),
        QStringLiteral("estvar") };
    return names;
}

}

std::optional<int> MoneyDecimalsOf(const TField& field)
{
    // Other types leave before the names are looked at, so an integer field called "rate" gets no
    // decimals from here.
    const TFieldType type = field.DataType();
    if (type != TFieldType::ftFloat && type != TFieldType::ftCurrency)
        return std::nullopt;
    const QString name = field.FieldName().toLower();
    // Tested before the type: a currency field named "UnitCost" would otherwise match the currency
    // test below and show 2 decimals instead of 4.
    if (unitCostNames().contains(name))
        return unitCostDecimals;
    const FieldDef& stored = field.Definition();
    // NUMERIC columns of two decimals hold the tax splits.
    const bool twoDecimalNumeric = stored.btrieveType == BtrieveType::Numeric && stored.decimalsOrBit == 2;
    if (type == TFieldType::ftCurrency || twoDecimalNumeric || floatAmountNames().contains(name))
        return amountDecimals;
    // Only float fields get this far, since every currency field has returned 4 or 2 by now.
    return std::nullopt;
}

QString MoneyText(double amount) { return FormatSettings::FixedNumberText(amount, amountDecimals); }

void InstallMoneyDisplayRule() { TField::SetDisplayDecimalsRule(&MoneyDecimalsOf); }

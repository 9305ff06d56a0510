/*
 * Reads, converts and formats a field's value, which the field does not hold itself: the data set
 * does. The getters take it from current(), which gives the data set's value or, while validate()
 * runs, the one being checked. Several first try a direct read of the stored cell, which saves
 * building a QVariant. Setting hands the value to the data set. Caption and display decimals are
 * kept once worked out, and rebind() drops both.
 */
#include "platform/db/Field.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include <QLocale>

#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/FormatSettings.h"

TField::TField(TDataSet& dataSet, const FieldDef& def, TFieldType type, TFieldKind kind)
    : dataSet_(dataSet), def_(def), type_(type), kind_(kind)
{
}

namespace {

// Null means no rule. Relaxed order is enough, as the pointer is the whole message and no other
// data is published through it.
std::atomic<TField::DisplayDecimalsRule> displayDecimalsRule { nullptr };

}

void TField::SetDisplayDecimalsRule(DisplayDecimalsRule rule)
{
    displayDecimalsRule.store(rule, std::memory_order_relaxed);
}

void TField::rebind(const FieldDef& def, TFieldType type, int storedIndex)
{
    def_ = def;
    type_ = type;
    storedIndex_ = storedIndex;
    // Both kept answers can depend on the old definition: the caption falls back to its name, and
    // the rule decides from the field. Label, formats and event handlers are left as they were.
    caption_.clear();
    decimalsFrom_ = nullptr;
}

int TField::Size() const
{
    return db::isTextType(type_) ? db::maxCharactersOf(def_) : 0;
}

QString TField::Caption() const
{
    if (caption_.isEmpty()) {
        QString caption = DisplayLabel();
        // One leading "*" is removed and runs of white space, line breaks included, become single
        // blanks, so a label "*Unit", line break, "Price" gives "Unit Price".
        if (caption.startsWith(QLatin1Char('*')))
            caption.remove(0, 1);
        caption_ = caption.simplified();
    }
    return caption_;
}

int TField::DisplayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (type_) {
    case TFieldType::ftString:
        // The column is never narrower than its title: a three-character field labelled "Customer"
        // gets a width of 8.
        return std::max(Size(), int(DisplayLabel().size()));
    case TFieldType::ftMemo:
        return 10;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        return 10;
    case TFieldType::ftBoolean:
        return 5;
    default:
        return 10;
    }
}

const QVariant& TField::current() const
{
    // validating_ being set implies that validatingValue_ points to a value; validate() changes
    // the two together.
    return validating_ ? *validatingValue_ : dataSet_.fieldValue(*this);
}

const QVariant& TField::validatingValue() const
{
    // The static gives the returned reference something lasting to refer to when no check is
    // running.
    static const QVariant none;
    return validatingValue_ ? *validatingValue_ : none;
}

QVariant TField::Value() const
{
    return current();
}

QVariant TField::OldValue() const
{
    return dataSet_.oldFieldValue(*this);
}

bool TField::IsNull() const
{
    const QVariant& value = current();
    if (value.isNull() || !value.isValid())
        return true;
    // An empty text counts as no value, but one made of blanks does not, since nothing is trimmed
    // here.
    if (db::isTextType(type_))
        return value.toString().isEmpty();
    return false;
}

QString TField::AsString() const
{
    QString text;
    // The direct read is barred during a check, because the new value is not stored yet and the
    // cell would give the old one. The same condition guards the other direct reads.
    if (!validating_ && kind_ == TFieldKind::fkData && db::isTextType(type_) && dataSet_.readText(*this, &text))
        return text;
    return db::fieldValueText(type_, current());
}

bool TField::bindStoredCell(db::SqlStatement& statement, int parameter) const
{
    return !validating_ && kind_ == TFieldKind::fkData
        && dataSet_.bindStoredCell(*this, statement, parameter);
}

bool TField::storedInteger(qint64* value) const
{
    return !validating_ && kind_ == TFieldKind::fkData && dataSet_.readInteger(*this, value);
}

qint64 TField::AsLargeInt() const
{
    qint64 stored = 0;
    // Dates and times must not take the short way: their stored number would be returned as if it
    // were a plain integer, where the code below refuses them. A boolean is brought to 0 or 1,
    // whatever nonzero number is stored.
    if (type_ != TFieldType::ftDate && type_ != TFieldType::ftTime && storedInteger(&stored))
        return type_ == TFieldType::ftBoolean ? qint64(stored != 0) : stored;
    const QVariant& value = current();
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
        // Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        return qint64(std::nearbyint(value.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        const qint64 result = value.toString().trimmed().toLongLong(&ok);
        // Blank text reads as 0, while text such as "12a" throws.
        if (!ok && !value.toString().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("%1: '%2' is not a whole number.").arg(Caption(), value.toString()), 0);
        return result;
    }
    case QMetaType::QDate:
    case QMetaType::QTime:
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as an integer").arg(FieldName()), BtrieveStatus::InvalidOperation);
    default:
        return value.toLongLong();
    }
}

int TField::AsInteger() const
{
    const qint64 value = AsLargeInt();
    // The range is checked on the 64-bit value, as the cast would otherwise change a large number
    // without notice.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EDatabaseError(QStringLiteral("The value %1 of field '%2' is too large for an integer").arg(value).arg(FieldName()),
                             BtrieveStatus::InvalidOperation);
    return int(value);
}

double TField::AsFloat() const
{
    double real = 0;
    if (!validating_ && kind_ == TFieldKind::fkData && dataSet_.readReal(*this, &real))
        return real;
    const QVariant& value = current();
    if (value.isNull() || !value.isValid())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        // The C locale comes first, so "1.5" reads alike on every workstation; the default locale
        // is asked only about text the first refuses.
        double result = QLocale::c().toDouble(text, &ok);
        if (!ok)
            result = QLocale().toDouble(text, &ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("%1: '%2' is not a number.").arg(Caption(), text), 0);
        return result;
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a number").arg(FieldName()), BtrieveStatus::InvalidOperation);
    return value.toDouble();
}

bool TField::AsBoolean() const
{
    qint64 stored = 0;
    if (type_ == TFieldType::ftBoolean && storedInteger(&stored))
        return stored != 0;
    const QVariant& value = current();
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        // Text goes through the conversion to the field's boolean form, so the accepted words are
        // decided in db::toFieldValue.
        return db::toFieldValue(def_, TFieldType::ftBoolean, text, FieldName()).toBool();
    }
    return value.toBool();
}

QDate TField::AsDate() const
{
    qint64 stored = 0;
    if (type_ == TFieldType::ftDate && storedInteger(&stored))
        return stored == 0 ? QDate() : QDate::fromJulianDay(stored);
    const QVariant& value = current();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
        return db::toFieldValue(def_, TFieldType::ftDate, value, FieldName()).toDate();
    return {};
}

QTime TField::AsTime() const
{
    const QVariant& value = current();
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
        return db::toFieldValue(def_, TFieldType::ftTime, value, FieldName()).toTime();
    return {};
}

QDateTime TField::AsDateTime() const
{
    // A time alone is given the fixed date of 30 December 1899, and a date alone is given
    // midnight. A blank one gives an invalid QDateTime.
    if (type_ == TFieldType::ftTime) {
        const QTime time = AsTime();
        return time.isValid() ? QDateTime(QDate(1899, 12, 30), time) : QDateTime();
    }
    const QDate date = AsDate();
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QString TField::DisplayText() const
{
    // Code texts come before any format. For the item "Open", tab, "1", a stored "1 " is trimmed
    // and shows as "Open". The first matching item wins, and a value without one goes on to the
    // formats below.
    if (!displayValues_.isEmpty()) {
        const QString stored = AsString().trimmed();
        for (const QString& item : displayValues_)
            if (item.section(u'\t', -1) == stored)
                return item.section(u'\t', 0, 0);
    }
    const QVariant& value = current();
    if (value.isNull() || !value.isValid())
        return AsString();
    if (displayFormat_.isEmpty()) {
        // The program's rule decides the fields it knows, so an amount reads
        // alike in every window that gave it no format of its own.
        if (type_ == TFieldType::ftFloat || type_ == TFieldType::ftCurrency)
            if (const std::optional<int> decimals = ruleDecimals())
                return FormatSettings::FixedNumberText(AsFloat(), *decimals);
        return AsString();
    }
    switch (type_) {
    case TFieldType::ftDate:
        return value.toDate().toString(displayFormat_);
    case TFieldType::ftTime:
        return value.toTime().toString(displayFormat_);
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        // "0.00", "0.0000": the count of digits after the point; no number
        // shows group separators, whatever the workstation's locale.
        const qsizetype point = displayFormat_.indexOf(QLatin1Char('.'));
        // Counting stops at the first character that is neither "0" nor "#": "0.00" gives 2, and
        // "0", having no point, gives 0.
        int decimals = 0;
        if (point >= 0)
            for (qsizetype i = point + 1; i < displayFormat_.size() && (displayFormat_[i] == QLatin1Char('0') || displayFormat_[i] == QLatin1Char('#')); ++i)
                ++decimals;
        return FormatSettings::FixedNumberText(value.toDouble(), decimals);
    }
    default:
        return AsString();
    }
}

std::optional<int> TField::ruleDecimals() const
{
    const DisplayDecimalsRule rule = displayDecimalsRule.load(std::memory_order_relaxed);
    if (rule == nullptr)
        return std::nullopt;
    // The rule's address marks the answer as known, not the answer itself, so "no answer" is
    // remembered too. Installing another rule makes the addresses differ, and the field asks
    // again.
    if (decimalsFrom_ != rule) {
        ruleDecimals_ = rule(*this);
        decimalsFrom_ = rule;
    }
    return ruleDecimals_;
}

void TField::Clear()
{
    // An invalid QVariant stands for no value, and takes the same way through the data set as any
    // other.
    SetValue(QVariant());
}

void TField::SetValue(const QVariant& value)
{
    dataSet_.setFieldValue(*this, value);
}

void TField::validate(const QVariant& value, const QVariant& given)
{
    // Without a handler there is nothing to read the value, so the exchange below is spared.
    if (!OnValidate)
        return;
    // The values being checked replace the ones of any check under way,
    // which come back afterwards, moved rather than copied; the value
    // itself is the caller's, referred to, not copied.
    const bool wasValidating = std::exchange(validating_, true);
    const QVariant* previous = std::exchange(validatingValue_, &value);
    QVariant previousGiven = std::exchange(givenValue_, given);
    // Needed on both ways out: if it were missed, current() would go on reading through a pointer
    // to a value the caller may have let go.
    const auto restore = [&] {
        validating_ = wasValidating;
        validatingValue_ = previous;
        givenValue_ = std::move(previousGiven);
    };
    try {
        OnValidate(*this);
    } catch (...) {
        restore();
        // The handler's exception goes on to the caller, which learns from it that the value was
        // refused; by then the field reads as before the check.
        throw;
    }
    restore();
}

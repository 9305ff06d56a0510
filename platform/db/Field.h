#pragma once
// A field of a data set: typed access to the current record's value, the
// properties windows use to show it, and the field events of the business
// rules. Fields belong to their data set and live as long as it does, across
// Close and Open, so handlers attached once stay attached.
//
// Setting a value (in edit or insert state): the value is converted to the
// field's type (a string longer than the field is cut to its size, as the
// record manager stores it; anything else that does not fit throws
// EDatabaseError), OnValidate runs with the new value readable through the
// field (a throw rejects it and leaves the field as it was), the value is
// stored, then OnChange runs (it may set other fields, which run their own
// events in turn).

#include <functional>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "platform/db/FieldType.h"
#include "platform/db/TableDef.h"

namespace db {
class SqlStatement;
}
class TDataSet;

class TField final {
public:
    using TFieldNotifyEvent = std::function<void(TField&)>;

    TField(TDataSet& dataSet, const FieldDef& def, TFieldType type, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return dataSet_; }
    const QString& FieldName() const { return def_.name; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    // Characters of a string or memo field; 0 for other types.
    int Size() const;
    // Decimals of a DECIMAL, NUMERIC or MONEY field.
    int Precision() const { return def_.decimalsOrBit; }
    const FieldDef& Definition() const { return def_; }
    bool IsStored() const { return kind_ == TFieldKind::fkData; }

    // Properties of the windows.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? def_.name : displayLabel_; }
    void SetDisplayLabel(const QString& label)
    {
        displayLabel_ = label;
        caption_.clear();
    }
    // The name a message gives the field: its label as a grid titles it,
    // without the carry-down mark, on one line.
    QString Caption() const;
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format) { displayFormat_ = format; }
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask) { editMask_ = mask; }
    // The texts a stored code is shown by, as a combo's "text\tvalue" items
    // map them: a value an item holds shows as that item's text, any other
    // value as it is. Value and AsString stay the stored value, by which the
    // field sorts, is searched and is written.
    QStringList DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QStringList& items) { displayValues_ = items; }

    // Value of the current record. Reading a closed data set throws.
    // IsNull: no value (a new record's unassigned field, an empty string or
    // memo, a blank date or time). Numbers read from a file are never null.
    bool IsNull() const;
    QVariant Value() const;
    QVariant OldValue() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    // The text a window shows (DisplayValues applied to codes, DisplayFormat
    // to numbers and dates; a number without a display format of its own
    // with the decimals of the program's display rule, below).
    QString DisplayText() const;

    // The decimals a number field without a display format shows with,
    // decided by the program from the field alone (its name, type and
    // decimals: data/MoneyFormat's money rule), without a group separator; no
    // answer, or no rule, shows the number as AsString does. Each field asks
    // once per rule installed.
    using DisplayDecimalsRule = std::optional<int> (*)(const TField& field);
    static void SetDisplayDecimalsRule(DisplayDecimalsRule rule);

    // Setters: the data set must be in edit or insert state (calculated
    // fields: inside OnCalcFields). Throw EDatabaseError when not, when the
    // field or data set is read-only, or when the value does not fit.
    void Clear();
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsDate(const QDate& value) { SetValue(value); }
    void SetAsTime(const QTime& value) { SetValue(value); }
    void SetAsDateTime(const QDateTime& value) { SetValue(value); }

    // Lookup fields: the value is LookupResultField of the LookupDataSet
    // record whose LookupKeyFields equal this data set's KeyFields.
    TDataSet* LookupDataSet = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;

    // Internal: the data set rebinds a kept field to a new layout on reopen,
    // and reads the value OnValidate is deciding about.
    void rebind(const FieldDef& def, TFieldType type, int storedIndex);
    int storedIndex() const { return storedIndex_; }
    bool isValidating() const { return validating_; }
    // Binds the stored cell of the browsed record unconverted where that
    // gives what binding toStored(Value()) would; false when it may not.
    // Text is bound without a copy: step and reset before the record moves.
    bool bindStoredCell(db::SqlStatement& statement, int parameter) const;
    const QVariant& validatingValue() const;
    // Runs OnValidate with value as the field's value (given: as the setter
    // had it, before conversion); restores on throw.
    void validate(const QVariant& value, const QVariant& given);
    // While OnValidate runs: the text as the setter gave it, before a text
    // longer than the field was cut, so a rule can refuse what would not be
    // stored whole.
    QString GivenText() const { return givenValue_.toString(); }

private:
    const QVariant& current() const;
    // The stored integer of a browsed record, read without a QVariant.
    bool storedInteger(qint64* value) const;
    // The display rule's decimals for this field, asked once per rule.
    std::optional<int> ruleDecimals() const;

    TDataSet& dataSet_;
    FieldDef def_;
    TFieldType type_;
    TFieldKind kind_;
    int storedIndex_ = -1;
    QString displayLabel_;
    // Caption as last worked out (empty: not yet): every value set names
    // the field for its error message, and working it out each time cost a
    // run of many sets more than setting the values.
    mutable QString caption_;
    bool visible_ = true;
    int tag_ = 0;
    bool readOnly_ = false;
    int displayWidth_ = 0;
    QString displayFormat_;
    QString editMask_;
    QStringList displayValues_;
    // The display rule's answer for this field, and the rule it came from.
    mutable std::optional<int> ruleDecimals_;
    mutable DisplayDecimalsRule decimalsFrom_ = nullptr;
    bool validating_ = false;
    // The value being checked: the caller's, which outlives the check.
    const QVariant* validatingValue_ = nullptr;
    QVariant givenValue_;
};

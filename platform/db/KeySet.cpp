#include "platform/db/KeySet.h"

#include <charconv>

#include "platform/core/Errors.h"
#include "platform/db/Cursor.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/NoCase.h"

namespace {

// A number's decimal digits, without the allocation of QByteArray::number:
// a key is made for every question.
void appendDecimal(QByteArray& key, qint64 value)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    key.append(digits, end - digits);
}

// A key is its cells one after the other, each its class and its value (a
// text with its length first, so no text runs into the next cell); a text a
// segment compares without regard to case is folded as NOCASE folds it.
void appendText(QByteArray& key, QByteArrayView text, bool noCase)
{
    key += 't';
    appendDecimal(key, text.size());
    key += ':';
    const qsizetype start = key.size();
    key.append(text.data(), text.size());
    if (noCase)
        for (char* c = key.data() + start; c != key.data() + key.size(); ++c)
            *c = db::foldNoCase(*c);
}

void appendInteger(QByteArray& key, qint64 value)
{
    key += 'i';
    appendDecimal(key, value);
    key += ';';
}

void appendReal(QByteArray& key, double value)
{
    // Equal doubles give equal bytes; the two zeros compare equal in an index.
    const double kept = value == 0.0 ? 0.0 : value;
    key += 'r';
    key += QByteArray(reinterpret_cast<const char*>(&kept), sizeof kept);
}

}

TKeySet::TKeySet(TDataSet& table)
{
    table.checkActive();
    table.CheckBrowseMode();
    if (!table.activeKey_)
        table.fail(QStringLiteral("No index is active for a key set"), BtrieveStatus::InvalidKeyNumber);
    const db::Cursor& cursor = *table.cursor_;
    std::vector<int> columns;
    for (std::size_t i = 0; i < table.activeKey_->segments.size(); ++i) {
        const FieldDef& field = table.segmentField(int(i));
        segments_.push_back({ field, db::fieldTypeOf(field), cursor.order()[i].noCase });
        columns.push_back(cursor.orderColumn(int(i)));
    }
    const db::BatchPtr batch = table.cursor_->columnsOfAll(columns);
    keys_.reserve(batch->rows());
    for (int row = 0; row < batch->rows(); ++row) {
        QByteArray key;
        key.reserve(32);
        for (int column = 0; column < batch->columns(); ++column) {
            switch (batch->storage(column)) {
            case db::StorageClass::Integer:
                appendInteger(key, batch->integer(row, column));
                break;
            case db::StorageClass::Real:
                appendReal(key, batch->real(row, column));
                break;
            case db::StorageClass::Text:
                appendText(key, batch->utf8(row, column), segments_[std::size_t(column)].noCase);
                break;
            }
        }
        keys_.insert(key);
    }
}

bool TKeySet::Contains(const QVariantList& keyValues) const
{
    if (std::size_t(keyValues.size()) != segments_.size())
        throw EDatabaseError(QStringLiteral("%1 key values given to a key set of an index of %2 fields")
                                 .arg(keyValues.size())
                                 .arg(segments_.size()),
            BtrieveStatus::InvalidKeyNumber);
    QByteArray key;
    key.reserve(32);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        const QVariant stored = db::toStored(segment.field, segment.type,
            db::toFieldValue(segment.field, segment.type, keyValues[qsizetype(i)], segment.field.name));
        switch (db::storageClassOf(segment.field)) {
        case db::StorageClass::Integer:
            appendInteger(key, stored.toLongLong());
            break;
        case db::StorageClass::Real:
            appendReal(key, stored.toDouble());
            break;
        case db::StorageClass::Text:
            appendText(key, stored.toString().toUtf8(), segment.noCase);
            break;
        }
    }
    return keys_.contains(key);
}

// TDataSet: moving through the records, indexes, keys, ranges, search,
// filters and the master-detail link.

#include <algorithm>
#include <span>

#include <QRegularExpression>
#include <QStringTokenizer>

#include "platform/db/DataSet.h"
#include "platform/db/MasterLink.h"
#include "platform/db/NoCase.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Filter.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"

namespace {

// Names are trimmed and blank pieces dropped, so "A; ;B;" gives A and B. The order is kept,
// because callers pair the names with key segments or search values by position.
QStringList splitNames(const QString& names, QChar separator = QLatin1Char(';'))
{
    QStringList result;
    for (const QString& name : names.split(separator, Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            result << name.trimmed();
    return result;
}

QStringList segmentNames(const KeyDef& key)
{
    QStringList names;
    for (const KeySegment& segment : key.segments)
        names << segment.field;
    return names;
}

// Compares position by position without regard to case, so the order counts: A;B is not the same
// as B;A.
bool sameNames(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

}

// Has to split the text as splitNames() does, with the same separator, trimming and skipping of
// blanks, or this test and linkNames() would disagree on which fields form the link.
bool TDataSet::MasterLink::isLinkField(const TField& field) const
{
    // Asked at every change of a master field: the names are read in place.
    for (const QStringView name : qTokenize(detail_.masterFields_, u';'))
        if (!name.trimmed().isEmpty() && field.FieldName().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The link object is made on the first call and kept from then on, also when the source is later
// set to null. masterSource_ is stored before the link is told, so a masterChanged() run from
// there would already read the new source.
void TDataSet::SetMasterSource(TDataSource* source)
{
    if (source && source->DataSet() == this)
        fail(QStringLiteral("A data set cannot be its own master"), BtrieveStatus::InvalidOperation);
    masterSource_ = source;
    if (!masterLink_)
        masterLink_ = std::make_unique<MasterLink>(*this);
    masterLink_->SetDataSource(source);
}

void TDataSet::SetMasterFields(const QString& fields)
{
    masterFields_ = fields;
    // The cached names and SQL come from the old text, so they go before masterChanged() asks for
    // the values again.
    linkNames_.reset();
    masterChanged();
}

// Built on first use and kept until the master fields or the index change. The nth master field is
// compared with the nth segment of the active order, so two names on an index over A and B give a
// condition of the form (A = ? AND B = ?).
const TDataSet::LinkNames& TDataSet::linkNames() const
{
    if (!linkNames_) {
        LinkNames names;
        names.master = splitNames(masterFields_);
        names.detail = IndexFields();
        const std::vector<db::OrderSegment>& order = cursor_->order();
        QStringList parts;
        // Stops at the shorter of the two lists. Master names beyond the index's segments get no
        // term here; masterValues() has them refused by checkKeyValues().
        for (std::size_t i = 0; i < std::size_t(names.master.size()) && i < order.size(); ++i)
            parts << db::quoteIdentifier(order[i].column) + (order[i].noCase ? QStringLiteral(" COLLATE NOCASE") : QString())
                    + QStringLiteral(" = ?");
        names.condition = QStringLiteral("(") + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        linkNames_ = std::move(names);
    }
    return *linkNames_;
}

// An empty result means that no link is in force: no source, a disabled one, no open master or no
// field names. The data set then shows its records without a link condition.
std::optional<QVariantList> TDataSet::masterValues() const
{
    if (!masterSource_ || !masterSource_->Enabled())
        return std::nullopt;
    const TDataSet* master = masterSource_->DataSet();
    if (!master || !master->Active())
        return std::nullopt;
    const QStringList& names = linkNames().master;
    if (names.isEmpty())
        return std::nullopt;
    QVariantList values;
    values.reserve(names.size());
    for (const QString& name : names)
        values << master->FieldByName(name).Value();
    // The values come from the master's fields but are converted to the stored form of this data
    // set's key segments, since they are bound against those columns.
    return storedKeyValues(values, "link to a master");
}

void TDataSet::masterChanged()
{
    if (!Active())
        return;
    CheckBrowseMode();
    std::optional<QVariantList> values = masterValues();
    // A change in the master that leaves the link values alone ends here, so the current detail
    // record keeps its place instead of jumping to the first.
    if (values == linkValues_)
        return;
    // Has to be set before rebuildConstraint(), which takes the link from linkValues_ and does not
    // ask the master again.
    linkValues_ = std::move(values);
    rebuildConstraint();
    First();
}

// Works from the values kept in linkValues_, not from the master's present ones, so the link moves
// on only where linkValues_ is assigned.
db::SqlCondition TDataSet::linkCondition() const
{
    db::SqlCondition condition;
    if (!linkValues_)
        return condition;
    // The values are the master's fields' (masterValues), one per name.
    condition.sql = linkNames().condition;
    condition.params = *linkValues_;
    return condition;
}

// --- indexes ---------------------------------------------------------------------------

std::optional<KeyDef> TDataSet::keyForFieldNames(const QStringList& fields)
{
    // A key fits when the wanted fields are its leading segments in the same order; without a key
    // of exactly that length the first longer one in the list serves.
    std::optional<KeyDef> best;
    for (const KeyDef& key : binding_.physical.keys) {
        const QStringList names = segmentNames(key);
        if (names.size() < fields.size() || !sameNames(names.mid(0, fields.size()), fields))
            continue;
        // A key of exactly the wanted length replaces a longer one found earlier. For A;B with
        // keys A;B;C and then A;B, the first is taken and then gives way to the second; a further
        // key on A;B changes nothing.
        if (!best || (names.size() == fields.size() && best->segments.size() != std::size_t(fields.size())))
            best = key;
    }
    return best;
}

// Accepts two forms: a number, optionally followed by a dash and the fields as GetIndexNames()
// writes them, or the field names alone. An empty result means not found, which applyIndex() turns
// into an error.
std::optional<KeyDef> TDataSet::keyForIndexName(const QString& name)
{
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(.*))?$"));
    const QRegularExpressionMatch match = numbered.match(name);
    if (match.hasMatch()) {
        const int number = match.captured(1).toInt();
        for (const KeyDef& key : binding_.physical.keys) {
            if (key.number != number)
                continue;
            // For " 2 - Name+City" the number 2 picks the key and the names must then agree with
            // its segments. A bare "2" has no names to check, so the number decides alone.
            const QStringList named = splitNames(match.captured(2), QLatin1Char('+'));
            if (!named.isEmpty() && !sameNames(named, segmentNames(key)))
                fail(QStringLiteral("Index '%1' does not match key %2 of the file (%3)")
                         .arg(name)
                         .arg(number)
                         .arg(segmentNames(key).join(QLatin1Char('+'))),
                     BtrieveStatus::InvalidKeyNumber);
            return key;
        }
        return std::nullopt;
    }
    // Names may be separated by plus signs or semicolons and must cover the whole key; unlike in
    // keyForFieldNames(), a leading part is not enough.
    const QStringList fields = splitNames(QString(name).replace(QLatin1Char('+'), QLatin1Char(';')));
    for (const KeyDef& key : binding_.physical.keys)
        if (sameNames(segmentNames(key), fields))
            return key;
    return std::nullopt;
}

// The lowest key number wins, whatever the order of the list. A file without keys gives an empty
// result, and applyIndex() then sets an empty order.
std::optional<KeyDef> TDataSet::defaultKey()
{
    std::optional<KeyDef> key;
    for (const KeyDef& candidate : binding_.physical.keys)
        if (!key || candidate.number < key->number)
            key = candidate;
    return key;
}

// Builds a key description for fields that no key of the file covers; applyIndex() asks for it
// only when unkeyedOrders_ is set. An unknown field gives an empty result, and the segment names
// take the spelling of the file's definition.
std::optional<KeyDef> TDataSet::unkeyedOrder(const QStringList& fields) const
{
    // No file key has a negative number, so nothing mistakes this for one.
    KeyDef key;
    key.number = -1;
    for (const QString& name : fields) {
        const FieldDef* field = binding_.physical.findField(name);
        if (!field)
            return std::nullopt;
        key.segments.push_back(KeySegment { field->name, true, false });
    }
    return key;
}

// The pattern in keyForIndexName() reads this text back, including the leading space, so a change
// of the format has to be made in both places.
QStringList TDataSet::GetIndexNames() const
{
    QStringList names;
    for (const KeyDef& key : binding_.physical.keys)
        names << QStringLiteral(" %1 - %2").arg(key.number).arg(segmentNames(key).join(QLatin1Char('+')));
    return names;
}

QStringList TDataSet::IndexFields() const
{
    return activeKey_ ? segmentNames(*activeKey_) : QStringList();
}

// Fails on a segment whose field the file does not have. applyIndex() depends on this: it runs
// this check before it changes a member and later uses the same fields without testing them.
std::vector<db::OrderSegment> TDataSet::orderOf(const KeyDef* key) const
{
    std::vector<db::OrderSegment> order;
    if (!key)
        return order;
    for (const KeySegment& segment : key->segments) {
        const FieldDef* field = binding_.physical.findField(segment.field);
        if (!field)
            fail(QStringLiteral("Key %1 names the unknown field '%2'").arg(key->number).arg(segment.field), BtrieveStatus::InvalidKeyNumber);
        // Case is ignored only where the field is stored as text; a key flag that says so on a
        // number has no effect on the order.
        order.push_back({field->name, segment.caseInsensitive && db::storageClassOf(*field) == db::StorageClass::Text, segment.descending,
                         db::storageClassOf(*field)});
    }
    return order;
}

// The segment must lie within the active key, as nothing is checked here. The field belongs to
// binding_.physical, to which applyIndex() stores pointers.
const FieldDef& TDataSet::segmentField(int segment) const
{
    return *segmentFields_[std::size_t(segment)].field;
}

// Field names take precedence over an index name, and with neither the default key applies. The
// order is worked out before the first member changes, so an index that is not found or names an
// unknown field leaves the present one in use.
void TDataSet::applyIndex()
{
    std::optional<KeyDef> key;
    if (!indexFieldNames_.trimmed().isEmpty()) {
        key = keyForFieldNames(splitNames(indexFieldNames_));
        if (!key && unkeyedOrders_)
            key = unkeyedOrder(splitNames(indexFieldNames_));
        if (!key)
            fail(QStringLiteral("No index for the fields '%1'").arg(indexFieldNames_), BtrieveStatus::InvalidKeyNumber);
    } else if (!indexName_.trimmed().isEmpty()) {
        key = keyForIndexName(indexName_);
        if (!key)
            fail(QStringLiteral("Index '%1' not found").arg(indexName_), BtrieveStatus::InvalidKeyNumber);
    } else {
        key = defaultKey();
    }
    const std::vector<db::OrderSegment> order = orderOf(key ? &*key : nullptr);
    activeKey_ = key;
    segmentFields_.clear();
    if (key)
        for (const KeySegment& segment : key->segments) {
            // orderOf() has already failed for a field that does not exist, so the pointer is not
            // null here.
            const FieldDef& field = *binding_.physical.findField(segment.field);
            segmentFields_.push_back({ &field, db::fieldTypeOf(field) });
        }
    // The link condition and the key conditions in keySql_ name columns of the old order, so both
    // have to be built anew for the new one.
    linkNames_.reset();
    keySql_.clear();
    cursor_->setOrder(order);
    placeFields_.clear();
    // What a write hands back follows the cursor's columns, which follow the index.
    written_.reset();
}

void TDataSet::SetIndexName(const QString& name)
{
    // Index name and field names exclude each other: setting one empties the other, and
    // applyIndex() never sees both from these two setters.
    switchIndex(name, QString());
}

void TDataSet::SetIndexFieldNames(const QString& names)
{
    switchIndex(QString(), names);
}

// On a closed data set this just stores the names. On an open one it drops the range, renews the
// link and goes to the first record, even when the index is the one already in use.
void TDataSet::switchIndex(const QString& name, const QString& fieldNames)
{
    const QString previousName = indexName_;
    const QString previousFields = indexFieldNames_;
    if (Active())
        CheckBrowseMode();
    indexName_ = name;
    indexFieldNames_ = fieldNames;
    if (!Active())
        return;
    // The same index again keeps the order in use and its prepared
    // statements: rules that set their index before each search would
    // otherwise prepare every statement anew each time.
    const bool sameIndex = name == previousName && fieldNames == previousFields;
    try {
        if (!sameIndex)
            applyIndex();
    } catch (...) {
        // An index that cannot be found fails before applyIndex() changes anything, so putting
        // back the two names restores the former state.
        indexName_ = previousName;
        indexFieldNames_ = previousFields;
        throw;
    }
    // The range's values belong to the segments of the former index and mean nothing for another
    // one.
    range_.reset();
    // Master values are checked and converted against the segments of the active key, so they are
    // fetched after applyIndex() and before the constraint is rebuilt from them.
    linkValues_ = masterValues();
    rebuildConstraint();
    positionFirst();
    notify(TDataSource::Event::DataSetChanged);
}

// Fewer values than segments are allowed and stand for the leading part of the key; more are
// refused. The operation's name serves the error text.
void TDataSet::checkKeyValues(qsizetype count, const char* operation) const
{
    if (!activeKey_)
        fail(QStringLiteral("No index is active for %1").arg(QLatin1String(operation)), BtrieveStatus::InvalidKeyNumber);
    if (std::size_t(count) > activeKey_->segments.size())
        fail(QStringLiteral("%1 key values given for %2 of an index of %3 fields")
                 .arg(count)
                 .arg(QLatin1String(operation))
                 .arg(activeKey_->segments.size()),
             BtrieveStatus::InvalidKeyNumber);
}

// An empty result means that the given value can be bound as it stands, not that the conversion
// failed. A value is returned only where the stored form differs, so callers can avoid copying.
std::optional<QVariant> TDataSet::storedKeyValue(int segment, const QVariant& given) const
{
    // A value given in its stored form (text a text key keeps as it is, the
    // most common search) stays as given. A null variant binds as NULL, so
    // it is never the stored form, even of an equal value; its string is
    // empty, so text with characters needs no look at the variant's flag.
    const FieldDef& field = *segmentFields_[std::size_t(segment)].field;
    const TFieldType type = segmentFields_[std::size_t(segment)].type;
    if (given.typeId() == QMetaType::QString) {
        // Reads the string inside the variant without copying it; the type test just before is
        // what makes the cast valid.
        const QString& text = *static_cast<const QString*>(given.constData());
        if (db::isStoredText(field, type, text) && (!text.isEmpty() || !given.isNull()))
            return std::nullopt;
    }
    QVariant value = db::toStored(field, type, db::toFieldValue(field, type, given, field.name));
    // Text compared as text, not through the variants' type system.
    const bool same = value.typeId() == given.typeId() && !given.isNull()
        && (value.typeId() == QMetaType::QString
                ? *static_cast<const QString*>(value.constData()) == *static_cast<const QString*>(given.constData())
                : value == given);
    // The type has to agree as well as the content: a value that is equal but of another variant
    // type is returned in its converted form, so what is bound has the type the store's form has.
    if (same)
        return std::nullopt;
    return value;
}

QVariantList TDataSet::storedKeyValues(const QVariantList& values, const char* operation) const
{
    checkKeyValues(values.size(), operation);
    // The list is shared, and copied only where a value changes.
    QVariantList stored = values;
    for (int i = 0; i < values.size(); ++i)
        if (std::optional<QVariant> value = storedKeyValue(i, values[i]))
            stored[i] = std::move(*value);
    return stored;
}

// --- constraints: link, range, filter ---------------------------------------------------

db::SqlCondition TDataSet::rangeCondition(const Range& range) const
{
    // The terms are added in the order in which their values are bound: equal leading segments,
    // then the low end, then the high end. The two lists may differ in length; with low (1) and
    // high (1, 5) the first segment must equal 1 and only the second one's upper end is bounded.
    db::SqlCondition condition;
    const QVariantList& low = range.low;
    const QVariantList& high = range.high;
    const std::vector<db::OrderSegment>& order = cursor_->order();
    auto expression = [&order](int i, const char* marker = "") -> QString {
        return QLatin1String(marker) + db::quoteIdentifier(order[std::size_t(i)].column)
            + (order[std::size_t(i)].noCase ? QStringLiteral(" COLLATE NOCASE") : QString());
    };
    int equal = 0;
    // When both ends are the same list this loop uses up all values, so the result has nothing but
    // equalities, one mark per value. keyCondition() relies on that to reuse the text for other
    // values.
    while (equal < low.size() && equal < high.size() && low[equal] == high[equal]) {
        condition.add({expression(equal) + QStringLiteral(" = ?"), {low[equal]}});
        ++equal;
    }
    // From the first differing segment on, the bound is lexicographic: a plain
    // bound on that segment lets the index range, the full comparison decides.
    auto bound = [&](const QVariantList& values, bool lower) {
        if (equal >= values.size())
            return;
        const char* marker = lower ? db::Cursor::kLowerBound : db::Cursor::kUpperBound;
        auto op = [&](int i, bool strict) -> QString {
            // On a descending segment the low end of the range holds the larger value, so the
            // comparison turns round: a low value of 9 gives "<= 9" there and ">= 9" on an
            // ascending one.
            const bool greater = lower != order[std::size_t(i)].descending;
            return QString(greater ? QStringLiteral(" >") : QStringLiteral(" <")) + (strict ? QStringLiteral(" ?") : QStringLiteral("= ?"));
        };
        // Not strict, since records equal in this segment may still qualify by a later one. If
        // this is the last value, the plain bound is already the whole test.
        condition.add({expression(equal, marker) + op(equal, false), {values[equal]}});
        if (values.size() - equal < 2)
            return;
        db::SqlCondition full;
        // Built from the last segment outwards. For the low end (5, 3) on ascending A and B, the
        // inner test is B >= 3, and wrapping gives (A > 5 OR (A = 5 AND B >= 3)). Only the
        // innermost test admits equality, which keeps the end itself in the range.
        for (int i = int(values.size()) - 1; i >= equal; --i) {
            if (i == values.size() - 1) {
                full = {expression(i, marker) + op(i, false), {values[i]}};
                continue;
            }
            // An outer segment's value is bound twice, once for the strict test and once for the
            // equality, ahead of the inner values: 5, 5, 3 in the example. Filling all four places
            // in one arg() call keeps a percent sign in a column name from being taken for a place
            // marker.
            full = {QStringLiteral("(%1%2 OR (%3 = ? AND %4))").arg(expression(i, marker), op(i, true), expression(i, marker), full.sql),
                    QVariantList{values[i], values[i]} + full.params};
        }
        condition.add(full);
    };
    bound(low, true);
    bound(high, false);
    if (!condition.isEmpty())
        condition.sql = QStringLiteral("(") + condition.sql + QLatin1Char(')');
    return condition;
}

// Joins link, range and filter into the cursor's constraint. It does not move the current record,
// which may now lie outside, so callers position the data set afterwards.
void TDataSet::rebuildConstraint()
{
    db::SqlCondition condition = linkCondition();
    if (range_)
        condition.add(rangeCondition(*range_));
    if (filtered_)
        condition.add(filterCondition_);
    // The fields that place a record follow the constraint's text, not its values.
    if (condition.sql != cursor_->markedConstraint())
        placeFields_.clear();
    cursor_->setConstraint(condition);
    // What was read from the start under the old constraint starts nothing now.
    position_.startRead = passed_.startRead = false;
    // Remembered misses, the last seek, the count and the record numbers hold for one constraint
    // only: a key missing from one range may well be present in the next.
    misses_.clear();
    lastSeek_.reset();
    count_ = -1;
    fromStart_ = fromEnd_ = 0;
    recordsChanged_ = true;
}

// Selects the records of one key without moving or touching the cursor's constraint. Link and
// filter apply, but an active range is left out.
db::SqlCondition TDataSet::keyCondition(const QVariantList& key) const
{
    checkActive();
    const QVariantList stored = storedKeyValues(key, "SetRange");
    const std::size_t width = std::size_t(stored.size());
    if (keySql_.size() <= width)
        keySql_.resize(width + 1);
    // One text is kept per number of key values, as the values themselves are bound separately. A
    // null entry has not been built yet, and applyIndex() clears them all because they name the
    // index's columns.
    if (keySql_[width].isNull())
        keySql_[width] = rangeCondition(Range { stored, stored }).sql;
    db::SqlCondition condition = linkCondition();
    condition.add({ keySql_[width], stored });
    if (filtered_)
        condition.add(filterCondition_);
    return condition;
}

const QString& TDataSet::readOrder() const { return cursor_->orderBy(true); }

void TDataSet::compileFilter()
{
    // A blank filter compiles to an empty condition, so filtered_ may be on without limiting the
    // records.
    if (filter_.trimmed().isEmpty()) {
        filterCondition_ = {};
        return;
    }
    auto fieldOf = [this](const QString& name) -> std::optional<FieldDef> {
        if (const FieldDef* field = binding_.physical.findField(name))
            return *field;
        return std::nullopt;
    };
    // The last argument is the option turned round: it is true while foNoPartialCompare is not
    // set.
    filterCondition_ = db::compileFilter(filter_, fieldOf, filterOptions_.testFlag(foCaseInsensitive),
                                         !filterOptions_.testFlag(foNoPartialCompare));
}

// Shared by the filter text and its options; setting refers to the member itself. While the data
// set is closed or unfiltered the new value is merely stored, and it is compiled when
// SetFiltered() switches the filter on in an open data set.
template <typename Setting>
void TDataSet::changeFilterSetting(Setting& setting, const Setting& value)
{
    const Setting previous = setting;
    setting = value;
    if (!Active() || !filtered_)
        return;
    CheckBrowseMode();
    try {
        compileFilter();
    } catch (...) {
        // A filter that does not compile leaves the one before in force.
        setting = previous;
        compileFilter();
        throw;
    }
    rebuildConstraint();
    First();
}

void TDataSet::SetFilter(const QString& filter)
{
    if (filter != filter_)
        changeFilterSetting(filter_, filter);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (Active())
        CheckBrowseMode();
    filtered_ = filtered;
    if (!Active())
        return;
    try {
        compileFilter();
    } catch (...) {
        // The constraint has not been rebuilt at this point, so after a filter that does not
        // compile the flag and the records shown agree again: both are unfiltered.
        filtered_ = false;
        throw;
    }
    rebuildConstraint();
    First();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options != filterOptions_)
        changeFilterSetting(filterOptions_, options);
}

// --- moving ----------------------------------------------------------------------------

int TDataSet::readAhead(bool forward)
{
    // Read-ahead grows while the data set keeps moving one way, up to a
    // bound on the cells held; a seek or a turn starts small again.
    const int maxRows = std::clamp(32768 / int(stored_.size() + 1), 16, 4096);
    // After a turn the size restarts at 1 and the next line but one makes it 4. A walk in one
    // direction then reads 4, 16, 64 and 256 rows, up to the bound. With 31 entries in stored_ the
    // bound is 32768 / 32 = 1024 rows.
    if (forward != lastForward_)
        batchSize_ = 1;
    lastForward_ = forward;
    batchSize_ = std::min(maxRows, batchSize_ * 4);
    return batchSize_;
}

// Tries the cheapest source first: the next row of the batch held, then the batch stepped back
// from, then a read from the store. A false result leaves the current record where it is.
bool TDataSet::stepForward()
{
    if (!position_.valid())
        return false;
    const db::Batch& batch = *position_.batch;
    const bool current = reviewBatch();
    if (current && position_.row + 1 < batch.rows()) {
        enterRow(position_.row + 1);
        return true;
    }
    if (batchEndsRecords())
        return false;
    // True only when the batch is still current and its last row has been reached. When it is out
    // of date the next read starts from the present row, and the rest of the batch is given up.
    const bool atEnd = current && position_.row + 1 == batch.rows();
    // After going back into the batch before, passed_ holds the one that follows, so its first row
    // is the next record and no read is needed.
    if (atEnd && passedFollows_ && passedCurrent()) {
        enterPassed(0);
        return true;
    }
    const int limit = readAhead(true);
    db::BatchPtr next = cursor_->after(batch, position_.row, limit);
    if (next->rows() == 0)
        return false;
    // The batch is kept as the passed one only if it was left from its last row; otherwise there
    // would be a gap between it and the new batch. The copy is made before setPosition() replaces
    // position_.
    Position left = atEnd ? position_ : Position {};
    std::unordered_map<qint64, db::BatchPtr> leftPatched;
    // Taken out before the new batch is set, so the patches stay with the batch whose rows they
    // belong to.
    if (atEnd)
        leftPatched.swap(patched_);
    setPosition(std::move(next), 0);
    // Fewer rows than asked for means that the records end with this batch: 20 rows for a limit of
    // 64, for example. Set after setPosition(), as it describes the new batch.
    position_.endRead = position_.batch->rows() < limit;
    passed_ = std::move(left);
    passedPatched_ = std::move(leftPatched);
    // From now on passed_ lies before the current batch; stepForward() and GotoBookmark() use this
    // flag to tell on which side it is.
    passedFollows_ = false;
    return true;
}

bool TDataSet::stepBack()
{
    if (!position_.valid())
        return false;
    const db::Batch& batch = *position_.batch;
    if (reviewBatch() && position_.row > 0) {
        enterRow(position_.row - 1);
        return true;
    }
    db::BatchPtr previous = cursor_->before(batch, position_.row, readAhead(false));
    if (previous->rows() == 0)
        return false;
    // The rows come in reading order also when read backwards, so the record just before the one
    // left is the last row.
    const int last = previous->rows() - 1;
    setPosition(std::move(previous), last);
    return true;
}

void TDataSet::positionFirst()
{
    batchSize_ = 16;
    lastForward_ = true;
    db::BatchPtr batch = cursor_->first(batchSize_);
    // bof_ is set even when there is a first record to stand on; with no records both flags are
    // true.
    bof_ = true;
    eof_ = batch->rows() == 0;
    if (eof_) {
        setEmpty();
    } else {
        setPosition(std::move(batch), 0);
        // The batch also tells whether it reaches the end: fewer than the 16 rows asked for means
        // that nothing follows.
        position_.endRead = position_.batch->rows() < batchSize_;
        position_.startRead = true;
        keepPosition(1, 0);
    }
}

// Keeps the record's number from the start and from the end, where 0 means not known; callers give
// at least one. The change stamp kept with them lets RecNo() see when they no longer hold.
void TDataSet::keepPosition(qint64 fromStart, qint64 fromEnd)
{
    positionStamp_ = store().changeStamp();
    // If the count is known for the same state of the store, the number from the end gives the one
    // from the start: with 10 records, 1 from the end is record 10.
    if (fromStart == 0 && count_ >= 0 && countStamp_ == positionStamp_)
        fromStart = count_ - fromEnd + 1;
    fromStart_ = fromStart;
    fromEnd_ = fromEnd;
}

// Puts the data set on the record with this id, or near its place when the constraint hides it.
// Where the record no longer exists there is no key to search from, so the first record is taken.
void TDataSet::positionOn(qint64 recordId)
{
    batchSize_ = 1;
    // Without a range or filter, and within the link (if any), the record
    // just written is visible as it was written; no need to read it again.
    if (written_ && written_->recordIds.front() == recordId
        && (cursor_->constraint().isEmpty() || writtenRowInLink())) {
        bof_ = eof_ = false;
        setPosition(std::move(written_), 0);
        return;
    }
    db::BatchPtr batch = cursor_->record(recordId, true);
    if (batch->rows() > 0) {
        bof_ = eof_ = false;
        setPosition(std::move(batch), 0);
        return;
    }
    // Not visible (outside the range, link or filter): the nearest that is.
    db::BatchPtr outside = cursor_->record(recordId, false);
    if (outside->rows() > 0)
        positionNear(*outside, 0);
    else
        positionFirst();
}

// A false result may also mean that the question cannot be settled here; positionOn() then reads
// the record through the constraint, which gives the answer at the cost of a read.
bool TDataSet::writtenRowInLink() const
{
    // A range or filter is not evaluated in memory, so its presence rules out the shortcut.
    if (range_ || (filtered_ && !filterCondition_.isEmpty()) || !linkValues_)
        return false;
    // Compared as the link's condition compares them in the store; text
    // segments only.
    const std::vector<db::OrderSegment>& order = cursor_->order();
    for (int i = 0; i < int(linkValues_->size()); ++i) {
        const QVariant& value = linkValues_->at(i);
        const int column = cursor_->orderColumn(i);
        if (written_->storage(column) != db::StorageClass::Text || value.typeId() != QMetaType::QString)
            return false;
        const QByteArray wanted = value.toString().toUtf8();
        const QByteArrayView have = written_->utf8(0, column);
        if (!(order[std::size_t(i)].noCase ? db::sameNoCase(wanted, have) : QByteArrayView(wanted) == have))
            return false;
    }
    return true;
}

// Prefers the record after the given place and takes the one before if nothing follows. The given
// row serves as a place in the order and need not be visible itself. With neither neighbour the
// data set is empty and both flags are set.
void TDataSet::positionNear(const db::Batch& batch, int row)
{
    // A seek: a walk that deletes some of the records it passes would
    // otherwise read a full batch ahead after each record it keeps, only to
    // drop it at the next delete.
    batchSize_ = 1;
    db::BatchPtr next = cursor_->after(batch, row, 1);
    if (next->rows() > 0) {
        bof_ = eof_ = false;
        setPosition(std::move(next), 0);
        return;
    }
    db::BatchPtr previous = cursor_->before(batch, row, 1);
    if (previous->rows() > 0) {
        bof_ = eof_ = false;
        setPosition(std::move(previous), 0);
        return;
    }
    bof_ = eof_ = true;
    setEmpty();
}

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    if (batchStartsRecords()) {
        // As positionFirst leaves it, with the batch already read.
        batchSize_ = 16;
        lastForward_ = true;
        bof_ = true;
        eof_ = false;
        enterRow(0);
        keepPosition(1, 0);
    } else {
        positionFirst();
    }
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    batchSize_ = 16;
    lastForward_ = false;
    db::BatchPtr batch = cursor_->last(batchSize_);
    // The mirror of positionFirst(): eof_ is set while the data set stands on the last record, and
    // bof_ only if there is none.
    eof_ = true;
    bof_ = batch->rows() == 0;
    if (bof_) {
        setEmpty();
    } else {
        const int last = batch->rows() - 1;
        setPosition(std::move(batch), last);
        // The number from the start is not known without a count, so the record is kept as the
        // first from the end.
        keepPosition(0, 1);
    }
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
}

// Returns the signed number of records really moved. At the end in question nothing moves and no
// scroll is notified, yet BeforeScroll and AfterScroll still fire.
int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        moved = moveRecords(distance);
        // Stopping short means that the move ran into an end: from record 3 of 5, MoveBy(4)
        // returns 2, stands on record 5 and sets eof_.
        if (moved != distance)
            (distance > 0 ? eof_ : bof_) = true;
        notify(TDataSource::Event::DataSetScrolled);
    }
    fire(AfterScroll);
    return moved;
}

int TDataSet::moveRecords(int distance)
{
    if (!position_.valid() || distance == 0)
        return 0;
    // Computed in 64 bits, so a very large distance cannot overflow when added to the row.
    const qint64 target = qint64(position_.row) + distance;
    if (!reviewBatch() || target < 0 || target >= position_.batch->rows())
        return moveBeyondBatch(distance);
    // Within what was read ahead: most moves of a walk.
    enterRow(int(target));
    // The two numbers move in opposite directions, and an unknown one stays 0. From record 10 of
    // 12 (10 from the start, 3 from the end), a move by 2 gives 12 and 1.
    fromStart_ = fromStart_ > 0 ? fromStart_ + distance : 0;
    fromEnd_ = fromEnd_ > 0 ? fromEnd_ - distance : 0;
    return distance;
}

int TDataSet::moveBeyondBatch(int distance)
{
    // Beyond this many records a move skips in the store rather than reading
    // every record on the way.
    constexpr int stepLimit = 16;
    // Taken before the move, as the steps and setPosition() below may replace them; they are
    // shifted by the distance really moved and put back at the end.
    const qint64 fromStart = fromStart_;
    const qint64 fromEnd = fromEnd_;
    const quint64 stamp = positionStamp_;
    int moved = 0;
    if (std::abs(distance) > stepLimit) {
        db::Cursor::Skip skip = cursor_->skip(*position_.batch, position_.row, distance > 0, std::abs(qint64(distance)));
        if (skip.moved > 0) {
            batchSize_ = 1;
            lastForward_ = distance > 0;
            setPosition(std::move(skip.batch), 0);
        }
        // The skip counts without a sign, while callers compare the result with the signed
        // distance to see whether an end was met.
        moved = int(distance > 0 ? skip.moved : -skip.moved);
    } else {
        while (moved != distance && (distance > 0 ? stepForward() : stepBack()))
            moved += distance > 0 ? 1 : -1;
    }
    fromStart_ = fromStart > 0 ? fromStart + moved : 0;
    fromEnd_ = fromEnd > 0 ? fromEnd - moved : 0;
    // The old stamp goes back with the numbers: if the store changed during the move, RecNo()
    // finds the difference and drops them.
    positionStamp_ = stamp;
    return moved;
}

// A count holds for one change stamp; -1 means that there is none. Repeated calls without a change
// in between cost no query.
qint64 TDataSet::keptCount() const
{
    const quint64 stamp = store().changeStamp();
    if (count_ < 0 || countStamp_ != stamp) {
        count_ = cursor_->count();
        countStamp_ = stamp;
    }
    return count_;
}

int TDataSet::RecordCount() const
{
    checkActive();
    // Another workstation's commit since the last read counts too.
    store().changeStamp(true);
    return int(keptCount());
}

// Uses what is known before asking the store: the kept number from the start, then the total less
// the number from the end, and last a count of the records before the current one. It gives 0
// without a current record and during an insert.
int TDataSet::RecNo() const
{
    checkActive();
    if (!position_.valid() || state_ == TDataSetState::dsInsert)
        return 0;
    const quint64 stamp = store().changeStamp();
    if (positionStamp_ != stamp)
        fromStart_ = fromEnd_ = 0;
    // With 50 records and the current one third from the end, this gives 50 - 3 + 1 = 48.
    if (fromStart_ == 0 && fromEnd_ > 0)
        fromStart_ = keptCount() - fromEnd_ + 1;
    if (fromStart_ == 0)
        fromStart_ = cursor_->countBefore(*position_.batch, position_.row) + 1;
    positionStamp_ = stamp;
    return int(fromStart_);
}

bool TDataSet::positionAt(qint64 recNo)
{
    if (recNo < 1)
        return false;
    // From the current record when that is nearer than the first.
    const qint64 current = position_.valid() && state_ == TDataSetState::dsBrowse ? RecNo() : 0;
    // From record 900 to 950 the distance is 50 against 949 from the first record, so it moves
    // from here; from 900 to 100 it is 800 against 99, so it counts from the start.
    if (current > 0 && std::abs(recNo - current) < recNo - 1) {
        // A move that falls short still ends on the last record it reached, so the place and its
        // numbers are saved to go back to when the wanted record does not exist.
        const Position saved = position_;
        const qint64 fromStart = fromStart_;
        const qint64 fromEnd = fromEnd_;
        if (moveRecords(int(recNo - current)) == recNo - current)
            return true;
        position_ = saved;
        resetCurrent();
        fromStart_ = fromStart;
        fromEnd_ = fromEnd;
        return false;
    }
    // Record numbers start at 1 and offsets at 0.
    db::BatchPtr batch = cursor_->atOffset(recNo - 1);
    if (batch->rows() == 0)
        return false;
    batchSize_ = 1;
    setPosition(std::move(batch), 0);
    keepPosition(recNo, 0);
    return true;
}

// A number outside the records leaves the current record and both flags as they were; the scroll
// events fire all the same, but nothing is notified.
void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    if (positionAt(recNo)) {
        bof_ = eof_ = false;
        notify(TDataSource::Event::DataSetScrolled);
    }
    fire(AfterScroll);
}

TBookmark TDataSet::GetBookmark() const
{
    // A closed data set gives the id 0, which Refresh() and CancelRange() also take to mean no
    // record.
    return TBookmark{Active() ? currentRecordId() : 0};
}

// A record that exists but is hidden by the range, link or filter does not count as valid.
// Active() is tested first so that the cursor is not used on a closed data set.
bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return Active() && !bookmark.isNull() && cursor_->record(bookmark.recordId, true)->rows() > 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    GotoBookmark(bookmark, 0);
}

// recNo is the record's number if the caller knows it, else 0; it spares RecNo() a count later. A
// record that is not visible raises an error after BeforeScroll, with the position unchanged.
void TDataSet::GotoBookmark(const TBookmark& bookmark, int recNo)
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    // A record read ahead is reached by a move, which keeps the position;
    // one the walk has just passed, in the batch before, by going back there.
    if (position_.valid() && !bookmark.isNull() && reviewBatch()) {
        const std::vector<qint64>& ids = position_.batch->recordIds;
        const auto found = std::find(ids.begin(), ids.end(), bookmark.recordId);
        bool reached = found != ids.end();
        if (reached) {
            // The target lies in the current batch, so this only changes the row and shifts the
            // kept numbers.
            moveRecords(int(found - ids.begin()) - position_.row);
        } else if (!passedFollows_ && passedCurrent()) {
            const std::vector<qint64>& passed = passed_.batch->recordIds;
            const auto before = std::find(passed.begin(), passed.end(), bookmark.recordId);
            reached = before != passed.end();
            if (reached)
                enterPassed(int(before - passed.begin()));
        }
        if (reached) {
            // A number that the move has already carried along takes precedence; the caller's is
            // used where none is known.
            if (recNo > 0 && fromStart_ == 0)
                keepPosition(recNo, 0);
            bof_ = eof_ = false;
            notify(TDataSource::Event::DataSetScrolled);
            fire(AfterScroll);
            return;
        }
    }
    db::BatchPtr batch = bookmark.isNull() ? nullptr : cursor_->record(bookmark.recordId, true);
    if (!batch || batch->rows() == 0)
        fail(QStringLiteral("Record not found"), BtrieveStatus::KeyNotFound);
    bof_ = eof_ = false;
    batchSize_ = 1;
    setPosition(std::move(batch), 0);
    if (recNo > 0)
        keepPosition(recNo, 0);
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeRefresh);
    count_ = -1;
    recordsChanged_ = true;
    // Stays on the current record if it is still visible, else positionOn() picks a neighbour. The
    // count has been dropped first, so the next RecordCount() asks the store.
    const qint64 recordId = currentRecordId();
    if (recordId != 0)
        positionOn(recordId);
    else
        positionFirst();
    notify(TDataSource::Event::DataSetChanged);
    fire(AfterRefresh);
}

// --- keys and ranges ----------------------------------------------------------------------

bool TDataSet::FindKey(const QVariantList& keyValues)
{
    return findKey(keyValues.constData(), keyValues.size());
}

bool TDataSet::FindKey(std::initializer_list<QVariant> keyValues)
{
    return findKey(keyValues.begin(), qsizetype(keyValues.size()));
}

// Looks for the first record whose leading segments equal the values. On a miss it returns false
// and leaves the current record, bof_ and eof_ alone; BeforeScroll has fired by then, AfterScroll
// does not.
bool TDataSet::findKey(const QVariant* keyValues, qsizetype count)
{
    checkActive();
    CheckBrowseMode();
    checkKeyValues(count, "FindKey");
    // The values as given while they are in stored form (most searches),
    // else copied and converted where they are not.
    std::span<const QVariant> stored(keyValues, std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<QVariant> value = storedKeyValue(int(i), keyValues[i]);
        if (!value)
            continue;
        // The first value that needs converting copies the whole list into seekValues_ and points
        // stored there; later ones go into the same copy. The caller's values are never written
        // to.
        if (stored.data() == keyValues) {
            seekValues_.assign(keyValues, keyValues + count);
            stored = seekValues_;
        }
        seekValues_[std::size_t(i)] = std::move(*value);
    }
    fire(BeforeScroll);
    // Whether the current record holds stored in every segment of the
    // active key, as the key's index compares them.
    const auto currentHoldsKey = [&] {
        const db::Batch& batch = rowBatch();
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const int column = cursor_->orderColumn(int(i));
            const QVariant& wanted = stored[i];
            switch (batch.storage(column)) {
            case db::StorageClass::Integer:
                // Another variant type is not compared here; returning false just sends the seek
                // to the store.
                if (wanted.typeId() != QMetaType::LongLong && wanted.typeId() != QMetaType::Int)
                    return false;
                if (batch.integer(rowIndex(), column) != wanted.toLongLong())
                    return false;
                break;
            case db::StorageClass::Real:
                if (wanted.typeId() != QMetaType::Double || batch.real(rowIndex(), column) != wanted.toDouble())
                    return false;
                break;
            case db::StorageClass::Text: {
                if (wanted.typeId() != QMetaType::QString)
                    return false;
                const QByteArray bytes = wanted.toString().toUtf8();
                const QByteArrayView have = batch.utf8(rowIndex(), column);
                if (!(activeKey_->segments[i].caseInsensitive ? db::sameNoCase(bytes, have)
                                                                            : QByteArrayView(bytes) == have))
                    return false;
                break;
            }
            }
        }
        return true;
    };
    // The record a seek on the whole of a unique key would find is the
    // current one, read in this transaction and its table not written since:
    // it stays, as read, and the seek needs no read.
    // So is the record the last seek on the same values found, when it is
    // still the current one and was read in this transaction, its table
    // not written since: the first record holding a key that may repeat
    // is still the one found.
    const auto sameSeekAgain = [&] {
        if (!lastSeek_ || lastSeek_->recordId != currentRecordId() || !std::ranges::equal(lastSeek_->stored, stored))
            return false;
        const db::Store& target = store();
        // The earlier result stands only if it was read in the present transaction and no later
        // write to the table or rollback came in between. A seek read at generation 12 in a
        // transaction begun at 10 serves again while both of those are at most 12.
        return target.transactionBegun() && lastSeek_->readAt >= target.transactionGeneration()
            && lastSeek_->readAt >= std::max(tableWrites_->last, target.lastRollback());
    };
    // All segments of a unique key are required for the first test, since with part of a key an
    // earlier record could match as well.
    if (position_.valid() && holdsCurrentRecord()
        && ((activeKey_->unique && stored.size() == activeKey_->segments.size() && currentHoldsKey())
            || sameSeekAgain())) {
        bof_ = eof_ = false;
        // No row is entered on this path, so the calculated fields are worked out here, and
        // listeners and events follow as after a real move.
        calculateFields();
        notify(TDataSource::Event::DataSetScrolled);
        fire(AfterScroll);
        return true;
    }
    batchSize_ = 1;
    lastForward_ = true;
    db::BatchPtr batch = cursor_->find(stored);
    if (batch->rows() == 0)
        return false;
    bof_ = eof_ = false;
    setPosition(std::move(batch), 0);
    // A seek read outside a write transaction is never taken again as it
    // stands (its generation is older than any transaction's to come), so
    // its values are not kept.
    if (store().transactionBegun()) {
        // Assigned, not emplaced: clang 14 refuses emplace() of a nested
        // class whose members have initialisers.
        if (!lastSeek_)
            lastSeek_ = KeySeek {};
        lastSeek_->stored.assign(stored.begin(), stored.end());
        // Taken after setPosition(), so that the id and the generation are those of the record
        // found.
        lastSeek_->recordId = currentRecordId();
        lastSeek_->readAt = position_.readAt;
    } else {
        lastSeek_.reset();
    }
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
    return true;
}

// Lands on the first record at or after the key. When all records sort before it, the last one
// becomes current with eof_ set, which is how a caller can tell the two cases apart.
void TDataSet::FindNearest(const QVariantList& keyValues)
{
    checkActive();
    CheckBrowseMode();
    const QVariantList stored = storedKeyValues(keyValues, "FindNearest");
    fire(BeforeScroll);
    batchSize_ = 1;
    lastForward_ = true;
    db::BatchPtr batch = cursor_->seek(stored, 1);
    if (batch->rows() > 0) {
        bof_ = eof_ = false;
        setPosition(std::move(batch), 0);
    } else {
        batch = cursor_->last(1);
        eof_ = true;
        bof_ = batch->rows() == 0;
        if (bof_) {
            setEmpty();
        } else {
            setPosition(std::move(batch), 0);
            keepPosition(0, 1);
        }
    }
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
}

void TDataSet::SetRange(const QVariantList& start, const QVariantList& end)
{
    checkActive();
    CheckBrowseMode();
    // Both ends are converted before range_ is assigned, so a value that is refused leaves the
    // former range in force.
    range_ = Range{storedKeyValues(start, "SetRange"), storedKeyValues(end, "SetRange")};
    rebuildConstraint();
    First();
}

void TDataSet::CancelRange()
{
    checkActive();
    CheckBrowseMode();
    if (!range_)
        return;
    range_.reset();
    rebuildConstraint();
    // A record within the range is still visible without it, so the data set stays on it, whereas
    // SetRange() goes to the first record.
    const qint64 recordId = currentRecordId();
    if (recordId != 0)
        positionOn(recordId);
    else
        positionFirst();
    notify(TDataSource::Event::DataSetChanged);
}

// --- search -------------------------------------------------------------------------------

const TDataSet::LocatePlan& TDataSet::locatePlan(
    const QString& keyFields, int valueCount, TLocateOptions options) const
{
    // A plan is kept per field list, as written, and options. Remembered misses refer to plans by
    // address, so a plan must not move within locatePlans_ while a miss points to it.
    LocatePlanKey key { keyFields, int(options) };
    auto found = locatePlans_.find(key);
    if (found == locatePlans_.end()) {
        LocatePlan plan;
        plan.names = splitNames(keyFields);
        found = locatePlans_.emplace(std::move(key), std::move(plan)).first;
    }
    LocatePlan& plan = found->second;
    // Checked on every call, because the number of values is not part of the plan's key and a kept
    // plan may be asked for with the wrong number.
    if (plan.names.isEmpty() || plan.names.size() != valueCount)
        fail(QStringLiteral("Search on '%1' needs one value per field (%2 given)")
                 .arg(keyFields)
                 .arg(valueCount),
            BtrieveStatus::InvalidOperation);
    if (!plan.fields.empty())
        return plan;
    std::vector<const TField*> fields;
    QStringList terms;
    bool textKey = true;
    for (const QString& name : plan.names) {
        const TField& field = FieldByName(name);
        if (!field.IsStored() || field.storedIndex() < 0)
            fail(QStringLiteral("Cannot search on field '%1': it is not a field of the file").arg(field.FieldName()),
                 BtrieveStatus::InvalidOperation);
        fields.push_back(&field);
        const QString column = db::quoteIdentifier(field.FieldName());
        const bool text = db::isTextType(field.DataType());
        // Stays true only if every field is of a text type and also stored as text;
        // currentRecordLocated() compares bytes and needs that.
        textKey = textKey && text && db::storageClassOf(field.Definition()) == db::StorageClass::Text;
        if (!text)
            terms << column + QStringLiteral(" = ?");
        else if (options.testFlag(loCaseInsensitive))
            terms << column + QStringLiteral(" = ? COLLATE NOCASE");
        else
            // Text keys are indexed without regard to case: the case-blind
            // test lets such an index seek to the candidates, the exact one
            // keeps the match exact.
            terms << QStringLiteral("%1 = ? COLLATE NOCASE AND %1 = ?").arg(column);
    }
    // An exact text term contains two marks for one value. locateCondition() has to bind the
    // values in step with this, so the two must change together.
    plan.sql = terms.join(QStringLiteral(" AND "));
    // The fields of a unique key, which the store keeps unique as its
    // segments compare: no record but one can match. A search without
    // regard to case needs every segment to ignore case too.
    const auto isUniqueKey = [&](const KeyDef& key) {
        // With equal numbers of fields and segments, finding each segment among the names shows
        // that the search covers the whole key, in whatever order the fields were given.
        if (!key.unique || key.segments.size() != std::size_t(plan.names.size()))
            return false;
        for (const KeySegment& segment : key.segments)
            if (!plan.names.contains(segment.field, Qt::CaseInsensitive)
                || (options.testFlag(loCaseInsensitive) && !segment.caseInsensitive))
                return false;
        return true;
    };
    plan.uniqueTextKey = textKey && !options.testFlag(loPartialKey)
        && std::any_of(binding_.physical.keys.begin(), binding_.physical.keys.end(), isUniqueKey);
    // Filled in last, as a plan with fields counts as finished. If a field is refused above, the
    // plan stays unfinished and the next call goes through the checks again.
    plan.fields = std::move(fields);
    return plan;
}

// Needs one value per field of the plan, in the same order, which locatePlan() has checked. The
// stored form is what both the SQL and the comparisons in memory work with.
QVariantList TDataSet::storedSearchValues(const LocatePlan& plan, const QVariantList& values) const
{
    QVariantList stored;
    for (std::size_t i = 0; i < plan.fields.size(); ++i) {
        const TField& field = *plan.fields[i];
        stored << db::toStored(field.Definition(), field.DataType(),
            db::toFieldValue(field.Definition(), field.DataType(), values[int(i)], field.FieldName()));
    }
    return stored;
}

db::SqlCondition TDataSet::locateCondition(
    const LocatePlan& plan, const QVariantList& stored, TLocateOptions options) const
{
    db::SqlCondition condition;
    if (!options.testFlag(loPartialKey)) {
        condition.sql = plan.sql;
        for (std::size_t i = 0; i < plan.fields.size(); ++i) {
            // Text "Abc" and number 7 in an exact search bind as Abc, Abc, 7, matching the two
            // marks of the text term in the plan's SQL.
            condition.params << stored[int(i)];
            if (db::isTextType(plan.fields[i]->DataType()) && !options.testFlag(loCaseInsensitive))
                condition.params << stored[int(i)];
        }
        return condition;
    }
    for (std::size_t i = 0; i < plan.fields.size(); ++i) {
        const TField& field = *plan.fields[i];
        const QVariant& value = stored[int(i)];
        const QString column = db::quoteIdentifier(field.FieldName());
        // A partial search shortens the comparison for text only; other types must match in full.
        if (!db::isTextType(field.DataType())) {
            condition.add({ column + QStringLiteral(" = ?"), { value } });
            continue;
        }
        // For "Sm" the term asks for values from "Sm" on whose first two characters equal it, so
        // "Smith" matches and "Sn" does not. An empty text adds no term and so leaves that field
        // unrestricted.
        const QString collation
            = options.testFlag(loCaseInsensitive) ? QStringLiteral(" COLLATE NOCASE") : QString();
        // Every value that begins with the text sorts at or after it, so
        // the lower bound lets an index on the field seek to the first
        // candidate instead of reading the file from its start.
        if (!value.toString().isEmpty())
            condition.add(
                { QStringLiteral("%1 >= ?%2 AND substr(%1, 1, length(?)) = ?%2").arg(column, collation),
                    { value, value, value } });
    }
    return condition;
}

// True when the current record is certain to be the one the search would find. False settles
// nothing and merely has the caller ask the store.
bool TDataSet::currentRecordLocated(
    const LocatePlan& plan, const QVariantList& stored, TLocateOptions options) const
{
    // Only a record read inside this process's write transaction and not
    // written since is known to be as stored.
    if (!plan.uniqueTextKey || !position_.valid() || !holdsCurrentRecord())
        return false;
    const db::Batch& batch = rowBatch();
    for (std::size_t i = 0; i < plan.fields.size(); ++i) {
        const int column = plan.fields[i]->storedIndex();
        if (batch.storage(column) != db::StorageClass::Text || stored[int(i)].typeId() != QMetaType::QString)
            return false;
        const QByteArray wanted = stored[int(i)].toString().toUtf8();
        const QByteArrayView have = batch.utf8(rowIndex(), column);
        // As SQLite compares: bytes, or bytes with ASCII letters folded (NOCASE).
        if (!(options.testFlag(loCaseInsensitive) ? db::sameNoCase(wanted, have)
                                                  : QByteArrayView(wanted) == have))
            return false;
    }
    return true;
}

// A search that found nothing is taken as failing again only within the same write transaction,
// while no write to the table or rollback has come after it. Outside one another connection could
// have added the record.
bool TDataSet::knownMiss(const LocatePlan& plan, const QVariantList& stored) const
{
    if (misses_.empty() || !store().transactionBegun())
        return false;
    const quint64 written = std::max(tableWrites_->last, store().lastRollback());
    return std::any_of(misses_.begin(), misses_.end(), [&](const LocateMiss& miss) {
        return miss.plan == &plan && miss.readAt >= store().transactionGeneration() && miss.readAt >= written
            && miss.stored == stored;
    });
}

void TDataSet::noteMiss(const LocatePlan& plan, const QVariantList& stored, quint64 readAt) const
{
    constexpr std::size_t kept = 8;
    // A read made outside the present transaction would never pass the test in knownMiss(), so it
    // is not kept.
    if (!store().transactionBegun() || readAt < store().transactionGeneration())
        return;
    // At most eight misses are kept, and the oldest goes first.
    if (misses_.size() >= kept)
        misses_.erase(misses_.begin());
    misses_.push_back({ &plan, stored, readAt });
}

// A list is taken as one value per field, anything else as the value of a single field. A miss
// returns false with the current record and both flags unchanged, and without AfterScroll.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    fire(BeforeScroll);
    CheckBrowseMode();
    const QVariantList values
        = keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList() : QVariantList { keyValues };
    const LocatePlan& plan = locatePlan(keyFields, int(values.size()), options);
    const QVariantList stored = storedSearchValues(plan, values);
    // The record a search on a unique key would find is the current one:
    // it stays, as read, and the search needs no read.
    if (currentRecordLocated(plan, stored, options)) {
        bof_ = eof_ = false;
        calculateFields();
        notify(TDataSource::Event::DataSetScrolled);
        fire(AfterScroll);
        return true;
    }
    if (knownMiss(plan, stored))
        return false;
    const db::SqlCondition condition = locateCondition(plan, stored, options);
    batchSize_ = 1;
    lastForward_ = true;
    db::BatchPtr batch = cursor_->firstWhere(condition);
    if (batch->rows() == 0) {
        // The empty batch still carries the generation at which it was read, which later decides
        // how long the miss holds.
        noteMiss(plan, stored, batch->generation);
        return false;
    }
    bof_ = eof_ = false;
    setPosition(std::move(batch), 0);
    notify(TDataSource::Event::DataSetScrolled);
    fire(AfterScroll);
    return true;
}

// Holds the batch itself, so the values stay readable after the data set moves on. Batch columns
// and types must run in the same order, one type per column.
TFieldColumns::TFieldColumns(db::BatchPtr batch, std::vector<TFieldType> types)
    : batch_(std::move(batch))
    , types_(std::move(types))
{
}

QVariant TFieldColumns::Value(int record, int column) const
{
    // Cells are decoded when asked for. The column counts in the order of the names requested, not
    // in that of the file's fields, and neither index is checked here.
    return TDataSet::decodeCell(*batch_, record, column, types_[std::size_t(column)]);
}

TFieldColumns TDataSet::ReadFieldColumns(std::initializer_list<const char*> names)
{
    checkActive();
    return readFieldColumns(nullptr, names);
}

TFieldColumns TDataSet::ReadKeyFieldColumns(const QVariantList& key, std::initializer_list<const char*> names)
{
    // keyCondition() also makes sure that the data set is active, so it has to come before the
    // read.
    const db::SqlCondition where = keyCondition(key);
    return readFieldColumns(&where, names);
}

TFieldColumns TDataSet::readFieldColumns(
    const db::SqlCondition* where, std::initializer_list<const char*> names)
{
    CheckBrowseMode();
    std::vector<int> columns;
    std::vector<TFieldType> types;
    for (const char* name : names) {
        const TField& field = FieldByLatin1(name);
        // A field without a column in the file has nothing to be read from the store, so it is
        // refused instead of yielding empty values.
        if (!field.IsStored() || field.storedIndex() < 0)
            fail(QStringLiteral("Cannot read field '%1': it is not a field of the file").arg(QLatin1String(name)),
                BtrieveStatus::InvalidOperation);
        columns.push_back(field.storedIndex());
        types.push_back(field.DataType());
    }
    return TFieldColumns(
        where ? cursor_->columnsWhere(columns, *where) : cursor_->columnsOfAll(columns), std::move(types));
}

// Reads through the cursor without setting the position or firing scroll events, so the current
// record stays. With no options given the search is exact, and it shares plans and remembered
// misses with a Locate() without options.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    const QVariantList keys
        = keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList() : QVariantList { keyValues };
    const LocatePlan& plan = locatePlan(keyFields, int(keys.size()), {});
    const QVariantList stored = storedSearchValues(plan, keys);
    const QStringList results = splitNames(resultFields);
    // Checked before the search, so a wrong result field fails even when no record would be found.
    for (const QString& name : results)
        if (!FieldByName(name).IsStored() || FieldByName(name).storedIndex() < 0)
            fail(QStringLiteral("Cannot look up field '%1': it is not a field of the file").arg(name), BtrieveStatus::InvalidOperation);
    if (knownMiss(plan, stored))
        return {};
    db::BatchPtr batch = cursor_->firstWhere(locateCondition(plan, stored, {}));
    if (batch->rows() == 0) {
        noteMiss(plan, stored, batch->generation);
        return {};
    }
    QVariantList values;
    for (const QString& name : results) {
        const TField& field = FieldByName(name);
        values << decodeCell(*batch, 0, field.storedIndex(), field.DataType());
    }
    // One result field gives its plain value and several give a list in the order asked for; a
    // search without a match has already returned an invalid variant.
    return values.size() == 1 ? values.first() : QVariant(values);
}

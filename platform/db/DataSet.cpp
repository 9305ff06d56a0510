#include "platform/db/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/db/Dictionary.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/MasterLink.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"

// --- construction, names, errors --------------------------------------------

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    masterLink_.reset();
    for (TDataSource* source : dataSources_)
        source->dataSetDestroyed();
}

QString TDataSet::displayName() const
{
    return Name.isEmpty() ? defaultName() : Name;
}

QString TDataSet::defaultName() const
{
    return binding_.table.isEmpty() ? QStringLiteral("Data set") : binding_.table;
}

void TDataSet::fail(const QString& message, int status) const
{
    throw EDatabaseError(displayName() + QStringLiteral(": ") + message, status);
}

void TDataSet::failClosed() const
{
    fail(QStringLiteral("Cannot perform this operation on a closed dataset"), BtrieveStatus::FileNotOpen);
}

void TDataSet::checkInactive(const char* what) const
{
    if (Active())
        fail(QStringLiteral("Cannot %1 on an open dataset").arg(QLatin1String(what)), BtrieveStatus::InvalidOperation);
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"), BtrieveStatus::AccessDenied);
}

void TDataSet::claimRecord(qint64) {}

void TDataSet::releaseRecord(qint64, bool) {}

// --- fields ------------------------------------------------------------------

std::size_t TDataSet::NoCaseHash::operator()(const QString& name) const
{
    std::size_t hash = 0;
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        hash = hash * 31 + (code < 0x80 ? (code >= 'A' && code <= 'Z' ? code + 32 : code) : c.toCaseFolded().unicode());
    }
    return hash;
}

bool TDataSet::NoCaseEqual::operator()(const QString& a, const QString& b) const
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')
            return false;
    }
    return true;
}

namespace {

// The first of the two slots a name's place may take in a cache of found
// fields: two ways, so that two names a rule uses by turns that fall on the
// same slot do not push each other out on every use.
template <typename Slot, std::size_t Size> Slot* dataSetFoundWays(std::array<Slot, Size>& slots, quintptr place)
{
    static_assert(Size == 128);
    return &slots[(((place >> 1) * 0x9E3779B97F4A7C15ull) >> 58) * 2];
}

// Keeps the newest in the first way, the one before it in the second.
template <typename Slot> Slot& dataSetFoundInsert(Slot* ways)
{
    ways[1] = std::move(ways[0]);
    return ways[0];
}

}

TField* TDataSet::FindField(const QString& name) const
{
    // Rules look fields up by name on every record, mostly by the same
    // strings: first by where the name is, then by hash, not by a walk.
    FoundField* ways = dataSetFoundWays(foundByPlace_, reinterpret_cast<quintptr>(name.constData()));
    for (int way = 0; way < 2; ++way)
        if (ways[way].field && ways[way].name.constData() == name.constData() && ways[way].name.size() == name.size())
            return ways[way].field;
    TField* field = fieldNamed(name);
    if (field) {
        dataSetFoundInsert(ways) = { name, field };
        foundAny_ = true;
    }
    return field;
}

TField* TDataSet::fieldNamed(const QString& name) const
{
    const auto found = fieldsByName_.find(name);
    return found == fieldsByName_.end() ? nullptr : found->second;
}

TField& TDataSet::FieldByLatin1(const char* name) const
{
    FoundLatin1* ways = dataSetFoundWays(foundByLatin1_, reinterpret_cast<quintptr>(name));
    // The characters are compared too: a name built in a buffer that is
    // used again for another name is not taken for the first.
    for (int way = 0; way < 2; ++way)
        if (ways[way].field && ways[way].place == name && std::strcmp(ways[way].name.constData(), name) == 0)
            return *ways[way].field;
    // Not through FindField: the name built here is found by place once.
    const QString text = QLatin1String(name);
    TField* field = fieldNamed(text);
    if (!field)
        fail(QStringLiteral("Field '%1' not found").arg(text), BtrieveStatus::InvalidOperation);
    dataSetFoundInsert(ways) = { name, QByteArray(name), field };
    foundAny_ = true;
    return *field;
}

void TDataSet::nameField(const QString& name, TField* field)
{
    fieldsByName_[name] = field;
    if (!foundAny_)
        return;
    foundByPlace_.fill({});
    foundByLatin1_.fill({});
    foundAny_ = false;
}

TField& TDataSet::FieldByName(const QString& name) const
{
    if (TField* field = FindField(name))
        return *field;
    fail(QStringLiteral("Field '%1' not found").arg(name), BtrieveStatus::InvalidOperation);
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& field : fields_)
        names << field->FieldName();
    return names;
}

TField& TDataSet::AddCalculatedField(const QString& name, TFieldType type, int size)
{
    checkInactive("add a field");
    if (FindField(name))
        fail(QStringLiteral("Field '%1' exists already").arg(name), BtrieveStatus::InvalidOperation);
    FieldDef def;
    def.name = name;
    def.size = std::uint16_t(std::max(0, size));
    def.btrieveType = db::isTextType(type) ? (type == TFieldType::ftMemo ? BtrieveType::Note : BtrieveType::ZString) : BtrieveType::Float;
    def.length = std::uint16_t(db::isTextType(type) ? size + 1 : 8);
    fields_.push_back(std::make_unique<TField>(*this, def, type, TFieldKind::fkCalculated));
    calculated_.push_back(fields_.back().get());
    nameField(name, fields_.back().get());
    return *fields_.back();
}

TField& TDataSet::AddLookupField(const QString& name, TFieldType type, int size, TDataSet* lookupDataSet, const QString& keyFields,
                                 const QString& lookupKeyFields, const QString& lookupResultField)
{
    TField& field = AddCalculatedField(name, type, size);
    fields_.back() = std::make_unique<TField>(*this, field.Definition(), type, TFieldKind::fkLookup);
    calculated_.back() = fields_.back().get();
    nameField(name, fields_.back().get());
    TField& lookup = *fields_.back();
    lookup.LookupDataSet = lookupDataSet;
    lookup.KeyFields = keyFields;
    lookup.LookupKeyFields = lookupKeyFields;
    lookup.LookupResultField = lookupResultField;
    return lookup;
}

void TDataSet::PrepareFields()
{
    if (Active())
        return;
    bindFields(openStorage(true));
}

void TDataSet::SetFieldsRead(const QStringList& names)
{
    checkInactive("set the fields read");
    fieldsRead_ = names;
}

void TDataSet::bindFields(const Binding& binding)
{
    for (const QString& name : fieldsRead_)
        if (!binding.layout.findField(name))
            fail(QStringLiteral("Field '%1' not found").arg(name), BtrieveStatus::InvalidOperation);
    for (const auto& field : fields_)
        if (field->FieldKind() == TFieldKind::fkData)
            field->rebind(field->Definition(), field->DataType(), -1);
    stored_.clear();
    // A new field goes after the layout field before it, so that fields made
    // at different openings (some read, then all) stand in the layout's order.
    std::size_t insertAt = 0;
    const TField* lastFound = nullptr;
    for (const FieldDef& def : binding.layout.fields) {
        if (!fieldsRead_.isEmpty() && !fieldsRead_.contains(def.name, Qt::CaseInsensitive))
            continue;
        TField* field = FindField(def.name);
        if (field && field->FieldKind() != TFieldKind::fkData)
            fail(QStringLiteral("Calculated field '%1' has the name of a field of the file").arg(def.name), BtrieveStatus::InvalidOperation);
        if (field) {
            lastFound = field;
        } else {
            if (lastFound) {
                const auto after = std::find_if(
                    fields_.begin(), fields_.end(), [&](const auto& made) { return made.get() == lastFound; });
                insertAt = std::size_t(after - fields_.begin()) + 1;
                lastFound = nullptr;
            }
            fields_.insert(fields_.begin() + std::ptrdiff_t(insertAt++),
                           std::make_unique<TField>(*this, def, db::fieldTypeOf(def), TFieldKind::fkData));
            field = fields_[insertAt - 1].get();
            nameField(def.name, field);
        }
        field->rebind(def, db::fieldTypeOf(def), int(stored_.size()));
        stored_.push_back(field);
    }
    autoIncs_.clear();
    for (const TField* field : stored_)
        autoIncs_.push_back(field->Definition().btrieveType == BtrieveType::AutoInc ? 1 : 0);
    numberReads_.clear();
    if (std::find(autoIncs_.begin(), autoIncs_.end(), 1) != autoIncs_.end())
        numberReads_.assign(stored_.size(), nullptr);
}

// --- opening and closing -------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    fire(BeforeOpen);
    Binding binding = openStorage(false);
    try {
        binding_ = std::move(binding);
        bindFields(binding_);
        std::vector<db::CursorColumn> columns;
        for (const TField* field : stored_)
            columns.push_back({field->FieldName(), db::storageClassOf(field->Definition())});
        cursor_ = std::make_unique<db::Cursor>(*binding_.store, binding_.table, columns);
        tableWrites_ = binding_.store->tableWrites(binding_.table);
        calcValues_.assign(calculated_.size(), QVariant());
        range_.reset();
        state_ = TDataSetState::dsBrowse;
        applyIndex();
        // A detail opened after its master starts on the master's record.
        linkValues_ = masterValues();
        if (filtered_)
            compileFilter();
        rebuildConstraint();
        positionFirst();
    } catch (...) {
        state_ = TDataSetState::dsInactive;
        position_ = {};
        cursor_.reset();
        closeStorage();
        binding_.store = nullptr;
        throw;
    }
    notify(TDataSource::Event::ActiveChanged);
    fire(AfterOpen);
    if (!IsEmpty())
        fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    fire(BeforeClose);
    closeInternal();
    fire(AfterClose);
}

void TDataSet::closeQuietly()
{
    if (Active())
        closeInternal();
}

void TDataSet::closeInternal()
{
    if (state_ == TDataSetState::dsEdit)
        releaseRecord(editRecordId_, false);
    edit_.clear();
    original_.clear();
    editHeld_.clear();
    editHeldMark_.clear();
    undecoded_.clear();
    editRecordId_ = 0;
    modified_ = false;
    state_ = TDataSetState::dsInactive;
    position_ = {};
    passed_ = {};
    patched_.clear();
    passedPatched_.clear();
    bof_ = eof_ = true;
    cursor_.reset();
    insertStatements_ = {};
    insertShapes_.clear();
    std::fill(numberReads_.begin(), numberReads_.end(), nullptr);
    inserts_ = 0;
    numbersAt_ = 0;
    updateStatements_.clear();
    deleteStatement_ = nullptr;
    locatePlans_.clear();
    misses_.clear();
    lastSeek_.reset();
    written_.reset();
    closeStorage();
    binding_.store = nullptr;
    notify(TDataSource::Event::ActiveChanged);
}

// --- the current record ----------------------------------------------------------

qint64 TDataSet::currentRecordId() const
{
    if (state_ == TDataSetState::dsEdit)
        return editRecordId_;
    return position_.valid() ? position_.batch->recordIds[std::size_t(position_.row)] : 0;
}

bool TDataSet::IsEmpty() const
{
    return state_ != TDataSetState::dsInsert && !position_.valid();
}

void TDataSet::setPosition(db::BatchPtr batch, int row)
{
    decodeAllForEdit();
    const quint64 readAt = batch ? batch->generation : 0;
    position_ = {std::move(batch), row, nullptr, readAt};
    passed_ = {};
    if (!passedPatched_.empty())
        passedPatched_.clear();
    // Clearing an empty map still wipes its buckets: a keyed read would pay it each time.
    if (!patched_.empty())
        patched_.clear();
    fromStart_ = fromEnd_ = 0;
    resetCurrent();
}

bool TDataSet::batchCurrent() const
{
    return std::max(tableWrites_->last, store().lastRollback()) <= position_.readAt;
}

bool TDataSet::passedCurrent() const
{
    return passed_.batch && std::max(tableWrites_->last, store().lastRollback()) <= passed_.readAt;
}

void TDataSet::enterPassed(int row)
{
    decodeAllForEdit();
    const bool keep = batchCurrent();
    std::swap(position_, passed_);
    patched_.swap(passedPatched_);
    if (!keep) {
        passed_ = {};
        passedPatched_.clear();
    }
    passedFollows_ = !passedFollows_;
    fromStart_ = fromEnd_ = 0;
    enterRow(row);
}

bool TDataSet::reviewWrites()
{
    // Before the transaction took the file, another program may have
    // changed it too; a rollback may have undone anything.
    if (!position_.batch || store().lastRollback() > position_.readAt
        || (store().transactionBegun() && position_.readAt < store().transactionGeneration())
        || !store().writesSince(*tableWrites_, position_.readAt, notes_))
        return false;
    const db::Batch& batch = *position_.batch;
    const int last = batch.rows() - 1;
    bool endRead = position_.endRead;
    bool startRead = position_.startRead;
    std::vector<std::pair<qint64, db::BatchPtr>> rewritten;
    for (const db::WriteNote& note : notes_) {
        const auto held = std::find(batch.recordIds.begin(), batch.recordIds.end(), note.recordId);
        const bool inBatch = held != batch.recordIds.end();
        if (note.kind == db::WriteNote::Kind::Delete) {
            if (inBatch)
                return false;
            continue;
        }
        db::BatchPtr row = cursor_->record(note.recordId, true);
        if (row->rows() == 0) {
            if (inBatch)
                return false;
            continue;
        }
        if (inBatch) {
            // Taken in only where it still stands between its neighbours,
            // and never under a record being edited.
            const int at = int(held - batch.recordIds.begin());
            if ((at == position_.row && state_ != TDataSetState::dsBrowse)
                || (at > 0 && cursor_->compareOrder(batch, at - 1, *row, 0) >= 0)
                || (at < last && cursor_->compareOrder(*row, 0, batch, at + 1) >= 0))
                return false;
            rewritten.emplace_back(note.recordId, std::move(row));
        } else if (cursor_->compareOrder(*row, 0, batch, last) > 0) {
            // After the batch: the next read finds it.
            endRead = false;
        } else if (cursor_->compareOrder(*row, 0, batch, 0) > 0) {
            return false;
        } else {
            // Before the batch: it no longer begins at the first record.
            startRead = false;
        }
    }
    for (auto& [recordId, row] : rewritten) {
        if (recordId == batch.recordIds[std::size_t(position_.row)]) {
            position_.patch = row;
            resetCurrent();
        }
        patched_[recordId] = std::move(row);
    }
    position_.endRead = endRead;
    position_.startRead = startRead;
    position_.readAt = tableWrites_->last;
    return true;
}

void TDataSet::enterRow(int row)
{
    if (!undecoded_.empty())
        decodeAllForEdit();
    position_.row = row;
    position_.patch = nullptr;
    if (!patched_.empty()) {
        const auto found = patched_.find(position_.batch->recordIds[std::size_t(row)]);
        if (found != patched_.end())
            position_.patch = found->second;
    }
    resetCurrent();
}

void TDataSet::forgetDecoded()
{
    if (current_.size() != stored_.size()) {
        current_.assign(stored_.size(), QVariant());
        currentLoaded_.assign(stored_.size(), 0);
        loadedList_.clear();
    } else {
        for (int index : loadedList_) {
            current_[std::size_t(index)] = QVariant();
            currentLoaded_[std::size_t(index)] = 0;
        }
        loadedList_.clear();
    }
}

void TDataSet::setEmpty()
{
    setPosition(nullptr, -1);
}

QVariant TDataSet::decodeCell(const db::Batch& batch, int row, int column, TFieldType type)
{
    switch (batch.storage(column)) {
    case db::StorageClass::Integer:
        return db::fromStoredInt(type, batch.integer(row, column));
    case db::StorageClass::Real:
        return db::fromStoredDouble(type, batch.real(row, column));
    case db::StorageClass::Text:
        return batch.string(row, column);
    }
    return {};
}

QVariant TDataSet::decodeStored(int storedIndex) const
{
    return decodeCell(rowBatch(), rowIndex(), storedIndex, stored_[std::size_t(storedIndex)]->DataType());
}

void TDataSet::decodeForEdit(std::size_t storedIndex) const
{
    if (storedIndex >= undecoded_.size() || !undecoded_[storedIndex])
        return;
    original_[storedIndex] = edit_[storedIndex] = decodeStored(int(storedIndex));
    holdEdit(storedIndex);
    undecoded_[storedIndex] = 0;
}

void TDataSet::holdEdit(std::size_t storedIndex) const
{
    if (storedIndex < editHeldMark_.size() && !editHeldMark_[storedIndex]) {
        editHeldMark_[storedIndex] = 1;
        editHeld_.push_back(int(storedIndex));
    }
}

void TDataSet::decodeAllForEdit() const
{
    for (std::size_t i = 0; i < undecoded_.size(); ++i)
        decodeForEdit(i);
    undecoded_.clear();
}

const QVariant& TDataSet::readFieldValue(const TField& field) const
{
    static const QVariant none;
    checkActive();
    if (field.FieldKind() != TFieldKind::fkData) {
        const auto found = std::find(calculated_.begin(), calculated_.end(), &field);
        if (found == calculated_.end())
            return none;
        // Worked out when first read after the record or a value changed.
        if (calcStale_)
            const_cast<TDataSet*>(this)->computeCalculatedFields();
        return calcValues_[std::size_t(found - calculated_.begin())];
    }
    const int index = field.storedIndex();
    if (index < 0)
        fail(QStringLiteral("Field '%1' is not in the layout of the file").arg(field.FieldName()), BtrieveStatus::InvalidOperation);
    const TDataSetState state = state_ == TDataSetState::dsCalcFields ? stateBeforeCalc_ : state_;
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
        decodeForEdit(std::size_t(index));
        return edit_[std::size_t(index)];
    }
    if (!position_.valid())
        return none;
    if (!currentLoaded_[std::size_t(index)]) {
        current_[std::size_t(index)] = decodeStored(index);
        currentLoaded_[std::size_t(index)] = 1;
        loadedList_.push_back(index);
    }
    return current_[std::size_t(index)];
}

bool TDataSet::readBrowsedText(const TField& field, QString* text) const
{
    const int index = browsedColumn(field, db::StorageClass::Text);
    if (index >= 0)
        *text = rowBatch().string(rowIndex(), index);
    return index >= 0;
}

bool TDataSet::readBrowsedReal(const TField& field, double* value) const
{
    const int index = browsedColumn(field, db::StorageClass::Real);
    if (index >= 0)
        *value = rowBatch().real(rowIndex(), index);
    return index >= 0;
}

bool TDataSet::readBrowsedInteger(const TField& field, qint64* value) const
{
    const int index = browsedColumn(field, db::StorageClass::Integer);
    if (index >= 0)
        *value = rowBatch().integer(rowIndex(), index);
    return index >= 0;
}

bool TDataSet::bindStoredCell(const TField& field, db::SqlStatement& statement, int parameter) const
{
    // Only where decoding the cell and encoding the value again gives back
    // the cell: a blank-padded string with trailing blanks loses them, text
    // that is not UTF-8 is repaired, and booleans, times and some dates and
    // numbers change on the way.
    const FieldDef& def = field.Definition();
    const db::StorageClass storage = db::storageClassOf(def);
    const int column = browsedColumn(field, storage);
    if (column < 0)
        return false;
    const db::Batch& batch = rowBatch();
    const int row = rowIndex();
    const TFieldType type = field.DataType();
    switch (storage) {
    case db::StorageClass::Text: {
        const QByteArrayView text = batch.utf8(row, column);
        if ((def.btrieveType == BtrieveType::String && text.endsWith(' ')) || !text.isValidUtf8())
            return false;
        // The batch outlives the statement's use of the binding: the caller
        // steps and resets before the record moves on.
        statement.bindTextUnowned(parameter, text);
        return true;
    }
    case db::StorageClass::Real:
        if (type != TFieldType::ftFloat && type != TFieldType::ftCurrency)
            return false;
        statement.bindDouble(parameter, batch.real(row, column));
        return true;
    case db::StorageClass::Integer: {
        const qint64 value = batch.integer(row, column);
        const bool same = type == TFieldType::ftSmallint || type == TFieldType::ftInteger
            || type == TFieldType::ftWord || type == TFieldType::ftAutoInc
            || (type == TFieldType::ftDate && def.btrieveType != BtrieveType::Time
                && (value == 0 || QDate::fromJulianDay(value).toJulianDay() == value));
        if (!same)
            return false;
        statement.bindInt(parameter, value);
        return true;
    }
    }
    return false;
}

QVariant TDataSet::oldFieldValue(const TField& field) const
{
    // Calculated fields read the old values of the record being edited too.
    const TDataSetState state = state_ == TDataSetState::dsCalcFields ? stateBeforeCalc_ : state_;
    if (field.FieldKind() == TFieldKind::fkData && state == TDataSetState::dsEdit && field.storedIndex() >= 0) {
        decodeForEdit(std::size_t(field.storedIndex()));
        return original_[std::size_t(field.storedIndex())];
    }
    if (state == TDataSetState::dsInsert)
        return {};
    return fieldValue(field);
}

void TDataSet::setFieldValue(TField& field, const QVariant& value)
{
    checkActive();
    if (field.FieldKind() != TFieldKind::fkData) {
        if (state_ != TDataSetState::dsCalcFields)
            fail(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()), BtrieveStatus::InvalidOperation);
        const auto found = std::find(calculated_.begin(), calculated_.end(), &field);
        calcValues_[std::size_t(found - calculated_.begin())] =
            db::toFieldValue(field.Definition(), field.DataType(), value, field.Caption());
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        fail(QStringLiteral("Not in edit or insert mode"), BtrieveStatus::InvalidOperation);
    if (field.ReadOnly())
        fail(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()), BtrieveStatus::InvalidOperation);
    const int index = field.storedIndex();
    if (index < 0)
        fail(QStringLiteral("Field '%1' is not in the layout of the file").arg(field.FieldName()), BtrieveStatus::InvalidOperation);
    QVariant converted = db::toFieldValue(field.Definition(), field.DataType(), value, field.Caption());
    field.validate(converted, value);
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        fail(QStringLiteral("Not in edit or insert mode"), BtrieveStatus::InvalidOperation);
    decodeForEdit(std::size_t(index));
    edit_[std::size_t(index)] = std::move(converted);
    holdEdit(std::size_t(index));
    if (state_ == TDataSetState::dsEdit && !setMark_[std::size_t(index)]) {
        setMark_[std::size_t(index)] = 1;
        setFields_.push_back(index);
    }
    modified_ = true;
    calculateFields();
    if (field.OnChange)
        field.OnChange(field);
    notify(TDataSource::Event::RecordChanged, &field);
}

void TDataSet::computeCalculatedFields()
{
    calcStale_ = false;
    calcValues_.assign(calculated_.size(), QVariant());
    if (state_ == TDataSetState::dsBrowse && !position_.valid())
        return;
    stateBeforeCalc_ = state_;
    state_ = TDataSetState::dsCalcFields;
    try {
        for (std::size_t i = 0; i < calculated_.size(); ++i) {
            TField& field = *calculated_[i];
            if (field.FieldKind() != TFieldKind::fkLookup || !field.LookupDataSet || !field.LookupDataSet->Active())
                continue;
            QVariantList keys;
            for (const QString& name : field.KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                keys << FieldByName(name.trimmed()).Value();
            const QVariant found = field.LookupDataSet->Lookup(field.LookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys),
                                                               field.LookupResultField);
            calcValues_[i] = found.isNull() ? QVariant() : db::toFieldValue(field.Definition(), field.DataType(), found, field.FieldName());
        }
        fire(OnCalcFields);
    } catch (...) {
        state_ = stateBeforeCalc_;
        throw;
    }
    state_ = stateBeforeCalc_;
}

// --- notifications ------------------------------------------------------------------

void TDataSet::addDataSource(TDataSource* source)
{
    dataSources_.push_back(source);
}

void TDataSet::removeDataSource(TDataSource* source)
{
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
}

void TDataSet::notifySources(TDataSource::Event event, TField* field)
{
    if (followersDeferred_ > 0
        && (event == TDataSource::Event::DataSetScrolled || event == TDataSource::Event::DataSetChanged)) {
        followersOwed_ = true;
        return;
    }
    if (binding_.store && (event == TDataSource::Event::DataSetScrolled || event == TDataSource::Event::DataSetChanged)) {
        const quint64 stamp = store().changeStamp();
        if (recordsChanged_ || stamp != notifiedStamp_)
            event = TDataSource::Event::DataSetChanged;
        recordsChanged_ = false;
        notifiedStamp_ = stamp;
    }
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
            source->notify(event, field);
}

void TDataSet::setState(TDataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    notify(TDataSource::Event::StateChanged);
}

void TDataSet::DisableControls()
{
    ++disableCount_;
}

void TDataSet::EnableControls()
{
    if (disableCount_ == 0)
        return;
    // One notice for all that was held back, and none when nothing was: a
    // run that disables a data set's controls to read it elsewhere costs its
    // followers nothing.
    if (--disableCount_ == 0 && std::exchange(controlsOwed_, false) && Active())
        notify(TDataSource::Event::DataSetChanged);
}

void TDataSet::ResumeFollowers()
{
    if (followersDeferred_ > 0 && --followersDeferred_ == 0)
        CatchUpFollowers();
}

void TDataSet::CatchUpFollowers()
{
    if (!followersOwed_)
        return;
    followersOwed_ = false;
    if (!Active())
        return;
    // Passed on as a change: the followers cannot tell how far it moved.
    struct Restore {
        int& count;
        int deferred;
        ~Restore() { count = deferred; }
    } restore { followersDeferred_, std::exchange(followersDeferred_, 0) };
    notify(TDataSource::Event::DataSetChanged);
}

// --- editing --------------------------------------------------------------------------

void TDataSet::checkOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const EDatabaseError& error) {
            TDataAction action = TDataAction::daFail;
            if (onError)
                onError(*this, error, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::UpdateRecord()
{
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        notify(TDataSource::Event::UpdateData);
}

void TDataSet::leaveEditing()
{
    UpdateRecord();
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::Edit()
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (!position_.valid()) {
        Insert();
        return;
    }
    checkCanModify();
    notify(TDataSource::Event::EditingStarts);
    fire(BeforeEdit);
    checkOperation([this] { internalEdit(); }, OnEditError);
    setState(TDataSetState::dsEdit);
    calculateFields();
    notify(TDataSource::Event::RecordChanged);
    fire(AfterEdit);
}

void TDataSet::internalEdit()
{
    const qint64 recordId = position_.batch->recordIds[std::size_t(position_.row)];
    reviewBatch();
    claimRecord(recordId);
    // Edit works on the record as it is now, not as it was read ahead.
    if (!holdsCurrentRecord()) {
        db::BatchPtr fresh;
        try {
            fresh = cursor_->record(recordId, false);
        } catch (...) {
            releaseRecord(recordId, false);
            throw;
        }
        if (fresh->rows() == 0) {
            releaseRecord(recordId, false);
            fail(QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
        }
        position_ = {fresh, 0, nullptr, fresh->generation};
        passed_ = {};
        patched_.clear();
        passedPatched_.clear();
        resetCurrent();
    }
    // The buffers keep their size from edit to edit: a field is read from
    // the row when first asked for or set (undecoded_), so what an earlier
    // edit left in them is never seen.
    const std::size_t count = stored_.size();
    if (edit_.size() != count || !position_.valid()) {
        edit_.assign(count, QVariant());
        original_.assign(count, QVariant());
        editHeld_.clear();
        editHeldMark_.assign(count, 0);
    }
    undecoded_.assign(count, position_.valid() ? 1 : 0);
    for (const int index : setFields_)
        setMark_[std::size_t(index)] = 0;
    setFields_.clear();
    setMark_.resize(count, 0);
    editRecordId_ = recordId;
    modified_ = false;
}

bool TDataSet::holdsCurrentRecord() const
{
    // Inside this store's write transaction no other program changes the
    // file, so a record read in it is as read until this process writes
    // its table.
    // A row rewritten in place holds as long as the batch does.
    const quint64 read = position_.patch ? std::max(position_.patch->generation, position_.readAt) : position_.readAt;
    return store().transactionBegun() && read >= store().transactionGeneration() && read >= std::max(tableWrites_->last, store().lastRollback());
}

bool TDataSet::batchKnown() const
{
    return store().transactionBegun() && position_.readAt >= store().transactionGeneration() && batchCurrent();
}

void TDataSet::beginInsertAppend()
{
    CheckBrowseMode();
    checkCanModify();
    notify(TDataSource::Event::EditingStarts);
    fire(BeforeInsert);
    fire(BeforeScroll);
}

void TDataSet::endInsertAppend()
{
    // A new record starts empty; its original values are never read. Only
    // the values the last record held are cleared, not every field's.
    if (edit_.size() != stored_.size()) {
        edit_.assign(stored_.size(), QVariant());
        editHeld_.clear();
        editHeldMark_.assign(stored_.size(), 0);
    } else {
        for (const int index : editHeld_) {
            edit_[std::size_t(index)] = QVariant();
            editHeldMark_[std::size_t(index)] = 0;
        }
        editHeld_.clear();
    }
    original_.resize(stored_.size());
    editRecordId_ = 0;
    setState(TDataSetState::dsInsert);
    try {
        // A new detail record takes the master's values first, through its
        // fields, so their events run before OnNewRecord.
        if (masterLink_ && masterSource_ && masterSource_->DataSet() && masterSource_->DataSet()->Active()) {
            const LinkNames& names = linkNames();
            for (int i = 0; i < names.master.size() && i < names.detail.size(); ++i)
                FieldByName(names.detail[i]).SetValue(masterSource_->DataSet()->FieldByName(names.master[i]).Value());
        }
        fire(OnNewRecord);
    } catch (...) {
        leaveEditState();
        calculateFields();
        notify(TDataSource::Event::DataSetChanged);
        throw;
    }
    modified_ = false;
    calculateFields();
    notify(TDataSource::Event::DataSetChanged);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::Insert()
{
    checkActive();
    // The fields not read would be stored empty: a new record is written whole.
    if (!fieldsRead_.isEmpty())
        fail(QStringLiteral("Cannot add a record where only some fields are read"), BtrieveStatus::InvalidOperation);
    beginInsertAppend();
    endInsertAppend();
}

void TDataSet::Append()
{
    Insert();
}

void TDataSet::leaveEditState()
{
    // The buffers are kept for the next edit (see internalEdit).
    undecoded_.clear();
    editRecordId_ = 0;
    modified_ = false;
    setState(TDataSetState::dsBrowse);
}

void TDataSet::Post()
{
    checkActive();
    UpdateRecord();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    fire(BeforePost);
    const bool editing = state_ == TDataSetState::dsEdit;
    writtenInPlace_ = false;
    const bool passedKept = passedCurrent();
    qint64 recordId = 0;
    checkOperation([this, &recordId] { recordId = internalPost(); }, OnPostError);
    leaveEditState();
    if (editing && writtenInPlace_ && written_ && position_.valid() && position_.batch->recordIds[std::size_t(position_.row)] == recordId) {
        // The others in the batch are as stored and this one is as written:
        // moving on needs no read.
        patched_[recordId] = written_;
        position_.patch = std::move(written_);
        position_.readAt = tableWrites_->last;
        // A record that keeps its place in the current batch leaves the
        // batch before it as it was.
        if (passedKept)
            passed_.readAt = position_.readAt;
        resetCurrent();
    } else {
        positionOn(recordId);
    }
    notify(TDataSource::Event::DataSetChanged);
    fire(AfterPost);
}

qint64 TDataSet::internalPost()
{
    if (state_ == TDataSetState::dsInsert)
        return insertRecord(edit_);
    // Fields never read are unchanged, and the update takes them from the
    // row it was read from; without that row it needs every value.
    if (!(position_.valid() && rowBatch().recordIds[std::size_t(rowIndex())] == editRecordId_))
        decodeAllForEdit();
    updateRecord(editRecordId_, edit_, original_);
    releaseRecord(editRecordId_, true);
    return editRecordId_;
}

void TDataSet::Cancel()
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    fire(BeforeCancel);
    const bool wasEditing = state_ == TDataSetState::dsEdit;
    const qint64 recordId = editRecordId_;
    leaveEditState();
    if (wasEditing)
        releaseRecord(recordId, false);
    resetCurrent();
    notify(TDataSource::Event::DataSetChanged);
    fire(AfterCancel);
}

void TDataSet::Delete()
{
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (!position_.valid())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"), BtrieveStatus::InvalidOperation);
    checkCanModify();
    fire(BeforeDelete);
    fire(BeforeScroll);
    const Position deleted = position_;
    checkOperation([this, recordId = currentRecordId()] { internalDelete(recordId); }, OnDeleteError);
    if (state_ == TDataSetState::dsEdit)
        leaveEditState();
    positionNear(*deleted.batch, deleted.row);
    notify(TDataSource::Event::DataSetChanged);
    fire(AfterDelete);
    fire(AfterScroll);
}

void TDataSet::DeleteAt(const TBookmark& bookmark)
{
    checkActive();
    CheckBrowseMode();
    if (bookmark.isNull())
        fail(QStringLiteral("Record not found"), BtrieveStatus::KeyNotFound);
    checkCanModify();
    checkOperation([this, &bookmark] { internalDelete(bookmark.recordId); }, OnDeleteError);
    notify(TDataSource::Event::DataSetChanged);
}

void TDataSet::internalDelete(qint64 recordId)
{
    claimRecord(recordId);
    try {
        deleteRecord(recordId);
    } catch (...) {
        if (state_ != TDataSetState::dsEdit)
            releaseRecord(recordId, false);
        throw;
    }
    releaseRecord(recordId, true);
}

// --- writes -------------------------------------------------------------------------------

QString TDataSet::insertSql(const std::vector<char>& constant, bool numbersBound) const
{
    const QString table = db::quoteIdentifier(binding_.table);
    QStringList columns;
    QStringList values;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        const TField* field = stored_[i];
        const QString column = db::quoteIdentifier(field->FieldName());
        columns << column;
        if (field->Definition().btrieveType == BtrieveType::AutoInc && !numbersBound)
            values << QStringLiteral("COALESCE(NULLIF(?, 0), (SELECT IFNULL(MAX(%1), 0) + 1 FROM %2))").arg(column, table);
        else if (!constant[i])
            values << QStringLiteral("?");
        else if (db::storageClassOf(field->Definition()) == db::StorageClass::Text)
            values << QStringLiteral("''");
        else if (db::storageClassOf(field->Definition()) == db::StorageClass::Real)
            values << QStringLiteral("0.0");
        else
            values << QStringLiteral("0");
    }
    // The numbers the store gives AUTOINC fields come back with the insert,
    // so the record as written needs no second read.
    QStringList numbered;
    for (const TField* field : stored_)
        if (field->Definition().btrieveType == BtrieveType::AutoInc && !numbersBound)
            numbered << db::quoteIdentifier(field->FieldName());
    const QString returning
        = numbered.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + numbered.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), returning);
}

QString TDataSet::updateSql(const std::vector<char>& changed) const
{
    const QString table = db::quoteIdentifier(binding_.table);
    QStringList assignments;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        if (!changed[i])
            continue;
        const QString column = db::quoteIdentifier(stored_[i]->FieldName());
        if (stored_[i]->Definition().btrieveType == BtrieveType::AutoInc)
            assignments << QStringLiteral("%1 = COALESCE(NULLIF(?, 0), (SELECT IFNULL(MAX(%1), 0) + 1 FROM %2))").arg(column, table);
        else
            assignments << column + QStringLiteral(" = ?");
    }
    const QString byId = db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)) + QStringLiteral(" = ?");
    // Nothing changed: the statement only tells whether the record is there.
    if (assignments.isEmpty())
        return QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, byId);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), byId);
}

db::SqlStatement& TDataSet::insertStatementFor(const db::Batch& row, std::vector<char>& constant, bool numbersBound)
{
    // Most fields of a new record are often left empty: a statement that
    // holds those values binds only the rest. A data set that inserts a
    // record now and then keeps the one statement of all parameters, and
    // one that inserts many keeps a few shapes. The shape's last mark says
    // whether it binds the AUTOINC numbers.
    constexpr int allBoundInserts = 8;
    constexpr std::size_t shapesKept = 4;
    constant.assign(stored_.size() + 1, 0);
    constant.back() = numbersBound ? 1 : 0;
    if (++inserts_ > allBoundInserts) {
        // Empty text, zero (not negative zero: its bits are not all zero)
        // and the integer 0 are the values the statement can hold.
        for (std::size_t i = 0; i < stored_.size(); ++i) {
            if (autoIncs_[i])
                continue;
            const quint64 cell = row.words[i];
            constant[i] = row.classes[i] == db::StorageClass::Text ? (cell & 0xffffffffu) == 0 : cell == 0;
        }
        for (auto& [shape, statement] : insertShapes_)
            if (shape == constant)
                return *statement;
        if (insertShapes_.size() < shapesKept) {
            insertShapes_.emplace_back(
                constant, &store().sql().cached(insertSql(constant, numbersBound), binding_.table));
            return *insertShapes_.back().second;
        }
        std::fill(constant.begin(), constant.end() - 1, 0);
    }
    db::SqlStatement*& statement = insertStatements_[numbersBound ? 1 : 0];
    if (!statement)
        statement = &store().sql().cached(insertSql(constant, numbersBound), binding_.table);
    return *statement;
}

void TDataSet::readNextNumbers(std::vector<qint64>& next)
{
    next.assign(stored_.size(), 0);
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        if (!autoIncs_[i])
            continue;
        db::SqlStatement*& read = numberReads_[i];
        if (!read)
            read = &store().sql().cached(QStringLiteral("SELECT IFNULL(MAX(%1), 0) + 1 FROM %2")
                                             .arg(db::quoteIdentifier(stored_[i]->FieldName()),
                                                 db::quoteIdentifier(binding_.table)),
                binding_.table);
        db::StatementScope statement(*read);
        statement->step();
        next[i] = statement->columnInt(0);
    }
}

bool TDataSet::numbersKnown() const
{
    const db::Store& target = *binding_.store;
    return numbersAt_ != 0 && target.transactionBegun() && numbersAt_ > target.transactionGeneration()
        && tableWrites_->last == numbersAt_ && target.lastRollback() < numbersAt_;
}

db::BatchPtr TDataSet::writtenRow(std::vector<QVariant> stored, qint64 recordId, bool inserted) const
{
    for (std::size_t i = 0; i < stored_.size(); ++i)
        if (stored_[i]->Definition().btrieveType == BtrieveType::AutoInc && stored[i].toLongLong() == 0)
            return nullptr;
    const std::vector<db::CursorColumn>& columns = cursor_->columns();
    for (std::size_t i = stored.size(); i < columns.size(); ++i) {
        if (!inserted)
            return nullptr;
        stored.push_back(db::emptyStoredValue(*binding_.physical.findField(columns[i].name)));
    }
    return cursor_->rowOf(stored, recordId);
}

qint64 TDataSet::insertRecord(const std::vector<QVariant>& values)
{
    db::Store& target = store();
    target.beginWrite();
    // The record is encoded once, as the row the data set shows after the
    // insert: the statement binds its cells (text without a copy), and the
    // row is the record as stored, with no second read.
    const std::shared_ptr<db::Batch> row = cursor_->newBatch(1);
    const std::vector<db::CursorColumn>& columns = cursor_->columns();
    auto& cells = row->words;
    cells.resize(columns.size());
    row->text.reserve(insertText_);
    // A new record's buffer holds values only where a field was set since
    // it began (editHeld_): the others are empty without a look at them.
    const bool setOnly = &values == &edit_ && state_ == TDataSetState::dsInsert && editHeldMark_.size() == stored_.size();
    for (std::size_t i = 0; i < stored_.size(); ++i)
        cells[i] = setOnly && !editHeldMark_[i]
            ? db::emptyCell(stored_[i]->Definition(), row->text)
            : db::storedCell(stored_[i]->Definition(), stored_[i]->DataType(), values[i], row->text);
    // Index columns outside the layout hold their empty value.
    for (std::size_t i = stored_.size(); i < columns.size(); ++i)
        cells[i] = db::emptyCell(*binding_.physical.findField(columns[i].name), row->text);
    // While this data set numbers the records of a transaction alone, the
    // next numbers are known here: the store need not look up the largest
    // one and return it for each record.
    bool numbersBound = numbersKnown();
    // Kept between inserts, so that neither allocates.
    std::vector<qint64>& next = pendingNumbers_;
    if (numbersBound) {
        next = nextNumbers_;
    } else if (!numberReads_.empty() && target.transactionBegun()) {
        // The write transaction keeps every other program from writing the
        // file: the largest numbers, read now, give the next ones for half
        // of what an insert returning them costs.
        readNextNumbers(next);
        numbersBound = true;
    } else {
        next.assign(stored_.size(), 0);
    }
    bool numbered = false;
    bool givenNumbers = false;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        if (!autoIncs_[i])
            continue;
        numbered = true;
        const qint64 given = qint64(cells[i]);
        givenNumbers = givenNumbers || given != 0;
        if (numbersBound) {
            if (given == 0)
                cells[i] = quint64(next[i]);
            next[i] = std::max(next[i], qint64(cells[i]) + 1);
        }
    }
    std::vector<char>& constant = insertConstant_;
    db::StatementScope statement(insertStatementFor(*row, constant, numbersBound));
    written_.reset();
    int index = 1;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        if (constant[i])
            continue;
        switch (row->classes[i]) {
        case db::StorageClass::Integer:
            statement->bindInt(index++, row->integer(0, int(i)));
            break;
        case db::StorageClass::Real:
            statement->bindDouble(index++, row->real(0, int(i)));
            break;
        case db::StorageClass::Text:
            // The row outlives the statement's use of it: the scope resets
            // the statement first.
            statement->bindTextUnowned(index++, row->utf8(0, int(i)));
            break;
        }
    }
    if (statement->step()) {
        int column = 0;
        for (std::size_t i = 0; i < stored_.size(); ++i)
            if (autoIncs_[i]) {
                cells[i] = quint64(statement->columnInt(column++));
                next[i] = qint64(cells[i]) + 1;
            }
    }
    const qint64 recordId = target.sql().lastInsertRowId();
    target.endWrite(binding_.table, recordId, db::WriteNote::Kind::Insert);
    // A number the store gave is the largest one plus one; a number given by
    // the caller tells nothing of the largest unless the next ones were known.
    if (numbered && target.transactionBegun() && (numbersBound || !givenNumbers)) {
        std::swap(nextNumbers_, next);
        numbersAt_ = tableWrites_->last;
    } else {
        numbersAt_ = 0;
    }
    insertText_ = row->text.size();
    // An AUTOINC field left 0 is numbered by the store: unknown here.
    bool numbersLeft = false;
    for (std::size_t i = 0; i < stored_.size(); ++i)
        numbersLeft = numbersLeft || (autoIncs_[i] && cells[i] == 0);
    if (!numbersLeft) {
        row->recordIds.push_back(recordId);
        row->generation = target.generation();
        written_ = row;
    }
    return recordId;
}

void TDataSet::updateRecord(qint64 recordId, const std::vector<QVariant>& values, const std::vector<QVariant>& original)
{
    // Only the fields that changed are written, so only their indexes move.
    // The record as written takes the unchanged ones from the row as read.
    const bool read = position_.valid() && rowBatch().recordIds[std::size_t(rowIndex())] == recordId;
    // Kept between updates: an update of a wide record that changes a few
    // fields looks at those alone. stored holds a value where changed is
    // set (every value when the row is not there to take the others from).
    std::vector<QVariant>& stored = updateStored_;
    stored.resize(stored_.size());
    std::vector<char>& changed = updateChanged_;
    changed.assign(stored_.size(), 0);
    bool keysKept = true;
    const auto consider = [&](std::size_t i) {
        const FieldDef& def = stored_[i]->Definition();
        if (read && i < original.size() && values[i] == original[i])
            return;
        stored[i] = db::toStored(def, stored_[i]->DataType(), values[i]);
        changed[i] = i >= original.size() || stored[i] != db::toStored(def, stored_[i]->DataType(), original[i]);
        if (changed[i])
            keysKept = keysKept && !inOrderOrConstraint(int(i));
    };
    // The edit's own buffers: a field never set holds its original value.
    if (read && &values == &edit_ && &original == &original_) {
        for (const int index : setFields_)
            consider(std::size_t(index));
    } else {
        for (std::size_t i = 0; i < stored_.size(); ++i)
            consider(i);
    }
    const bool batchWasCurrent = position_.valid() && reviewBatch();
    db::SqlStatement*& prepared = updateStatements_[changed];
    db::Store& target = store();
    target.beginWrite();
    if (!prepared)
        prepared = &target.sql().cached(updateSql(changed), binding_.table);
    db::StatementScope statement(*prepared);
    written_.reset();
    int index = 1;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (changed[i])
            statement->bind(index++, stored[i]);
    statement->bindInt(index, recordId);
    const bool found = statement->step();
    const bool wrote = std::any_of(changed.begin(), changed.end(), [](char c) { return c != 0; });
    if (wrote)
        target.endWrite(binding_.table, recordId, db::WriteNote::Kind::Update);
    if (wrote ? target.sql().changes() == 0 : !found)
        fail(QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
    if (read) {
        bool autoIncLeft = false;
        for (std::size_t i = 0; i < stored_.size(); ++i)
            autoIncLeft = autoIncLeft || (changed[i] && stored_[i]->Definition().btrieveType == BtrieveType::AutoInc && stored[i].toLongLong() == 0);
        written_ = autoIncLeft ? nullptr : cursor_->rowOf(rowBatch(), rowIndex(), stored, changed, recordId);
    } else {
        written_ = writtenRow(std::move(stored), recordId, false);
    }
    writtenInPlace_ = keysKept && batchWasCurrent;
}

bool TDataSet::inOrderOrConstraint(int storedIndex) const
{
    // Worked out per field when first asked under an order and constraint:
    // an update asks about the few fields it changes, and a wide record
    // would otherwise pay for every field after each change of range.
    if (placeFields_.size() != stored_.size())
        placeFields_.assign(stored_.size(), -1);
    signed char& known = placeFields_[std::size_t(storedIndex)];
    if (known < 0) {
        const QString& name = stored_[std::size_t(storedIndex)]->FieldName();
        bool found = cursor_->constraint().sql.contains(db::quoteIdentifier(name), Qt::CaseInsensitive);
        for (const db::OrderSegment& segment : cursor_->order())
            found = found || segment.column.compare(name, Qt::CaseInsensitive) == 0;
        known = found ? 1 : 0;
    }
    return known != 0;
}

void TDataSet::deleteRecord(qint64 recordId)
{
    db::Store& target = store();
    target.beginWrite();
    if (!deleteStatement_)
        deleteStatement_ = &target.sql().cached(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                                    .arg(db::quoteIdentifier(binding_.table),
                                                        db::quoteIdentifier(QLatin1String(db::kRecordIdColumn))),
            binding_.table);
    db::StatementScope statement(*deleteStatement_);
    statement->bindInt(1, recordId);
    statement->step();
    target.endWrite(binding_.table, recordId, db::WriteNote::Kind::Delete);
    if (target.sql().changes() == 0)
        fail(QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
}

void TDataSet::emptyAll()
{
    CheckBrowseMode();
    db::Store& target = store();
    target.beginWrite();
    target.sql().exec(QStringLiteral("DELETE FROM ") + db::quoteIdentifier(binding_.table));
    target.endWrite(binding_.table);
    setEmpty();
    bof_ = eof_ = true;
    notify(TDataSource::Event::DataSetChanged);
}

void TDataSet::resyncAfterChange()
{
    if (!Active())
        return;
    const qint64 recordId = currentRecordId();
    if (recordId != 0)
        positionOn(recordId);
    else
        positionFirst();
    notify(TDataSource::Event::DataSetChanged);
}

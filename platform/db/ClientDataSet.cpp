/*
 * Holds records and a log of their changes in two tables of a private SQLite store, which exists
 * while the data set is open. Opening joins the provider's stored fields with the fields defined
 * here, creates both tables and copies the provider's records into the first. From then on the
 * overridden insert, update and delete record in the log what a record was before its first
 * change. CancelUpdates copies those originals back, while ApplyUpdates replays the changes on the
 * provider's data set and finds the records there by their original key values. Fields, indexes
 * and provider can be changed only while the data set is closed, because the tables are built from
 * them at opening.
 */
#include "platform/db/ClientDataSet.h"

#include "platform/db/Dictionary.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"

namespace {

// One fixed name serves every client data set, since each open one has a store of its own.
const QString kTable = QStringLiteral("CLIENT");

// Kinds of pending changes in the log.
enum ChangeKind { ChangeInserted = 1, ChangeModified = 2, ChangeDeleted = 3 };

// Gives a field type its logical type, stored type and length. A text length counts one more than
// the size: a string of size 10 gets size 10 and length 11. The length is kept in 16 bits, so size
// + 1 has to stay within 65535.
FieldDef fieldDefFor(const QString& name, TFieldType type, int size)
{
    FieldDef def;
    def.name = name;
    auto set = [&def](LogicalType logical, BtrieveType stored, int length) {
        def.logicalType = logical;
        def.btrieveType = stored;
        def.length = std::uint16_t(length);
    };
    switch (type) {
    case TFieldType::ftString:
        set(LogicalType::String, BtrieveType::ZString, size + 1);
        def.size = std::uint16_t(size);
        break;
    // A memo without a size gets 31999, hence a length of 32000.
    case TFieldType::ftMemo:
        set(LogicalType::Memo, BtrieveType::Note, (size > 0 ? size : 31999) + 1);
        def.size = std::uint16_t(size > 0 ? size : 31999);
        def.subtype = LogicalSubtype::Memo;
        break;
    case TFieldType::ftSmallint:
        set(LogicalType::SmallInt, BtrieveType::Integer, 2);
        break;
    case TFieldType::ftWord:
        set(LogicalType::UnsignedSmall, BtrieveType::UnsignedBinary, 2);
        break;
    case TFieldType::ftAutoInc:
        set(LogicalType::Integer, BtrieveType::AutoInc, 4);
        def.subtype = LogicalSubtype::AutoInc;
        break;
    case TFieldType::ftBoolean:
        set(LogicalType::Boolean, BtrieveType::Logical, 1);
        break;
    case TFieldType::ftCurrency:
        set(LogicalType::Float, BtrieveType::Float, 8);
        def.subtype = LogicalSubtype::Money;
        break;
    case TFieldType::ftFloat:
        set(LogicalType::Float, BtrieveType::Float, 8);
        break;
    case TFieldType::ftDate:
        set(LogicalType::Date, BtrieveType::Date, 4);
        break;
    case TFieldType::ftTime:
        set(LogicalType::Time, BtrieveType::Time, 4);
        break;
    // Types without a case of their own, ftInteger among them, are kept as four-byte integers.
    default:
        set(LogicalType::Integer, BtrieveType::Integer, 4);
        break;
    }
    return def;
}

// Lists the columns in the order of def.fields. The data table and the log are both made from that
// list, so the same text on both sides of an INSERT ... SELECT keeps each value in its own column.
QString columnList(const TableDef& def)
{
    QStringList columns;
    for (const FieldDef& field : def.fields)
        columns << db::quoteIdentifier(field.name);
    return columns.join(QStringLiteral(", "));
}

// Turns a cell read from the store back into a value of the field's type, the way back from
// db::toStored. A null gives an invalid QVariant, numbers are converted by field type, and text is
// returned as it was read.
QVariant fieldValueOf(const FieldDef& field, const QVariant& stored)
{
    const TFieldType type = db::fieldTypeOf(field);
    if (stored.isNull())
        return {};
    switch (stored.typeId()) {
    case QMetaType::LongLong:
        return db::fromStoredInt(type, stored.toLongLong());
    case QMetaType::Double:
        return db::fromStoredDouble(type, stored.toDouble());
    default:
        return stored;
    }
}

}

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet()
{
    // Closed here and not left to the base destructor: by then virtual calls no longer reach this
    // class's closeStorage.
    closeQuietly();
}

void TClientDataSet::AddFieldDef(const QString& name, TFieldType type, int size)
{
    checkInactive("define fields");
    fieldDefs_.push_back(fieldDefFor(name, type, size));
}

void TClientDataSet::ClearFieldDefs()
{
    checkInactive("define fields");
    fieldDefs_.clear();
}

void TClientDataSet::AddIndex(const QString& name, const QString& fields, TIndexOptions options)
{
    checkInactive("define an index");
    IndexDef index;
    index.name = name;
    // Blanks and empty parts are dropped, so "a; b;" gives the fields a and b. Whether they exist
    // is not checked here.
    for (const QString& field : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        index.fields << field.trimmed();
    index.options = options;
    indexes_.push_back(index);
}

void TClientDataSet::SetProvider(TDataSetProvider* provider)
{
    // The provider is not owned. The pointer is used at opening and again by ApplyUpdates, so the
    // provider has to live that long.
    checkInactive("change the provider");
    provider_ = provider;
}

// Builds the table definition afresh from the provider's fields, then the fields defined here,
// then the indexes. Keys are added in the order of indexes_, so key i belongs to index i;
// keyForIndexName relies on that.
TableDef TClientDataSet::structure() const
{
    TableDef def;
    def.name = kTable;
    def.fileName = kTable;
    if (provider_ && provider_->DataSet) {
        TDataSet& source = *provider_->DataSet;
        source.PrepareFields();
        for (int i = 0; i < source.FieldCount(); ++i) {
            const TField& field = source.Fields(i);
            // A field without a stored cell has nothing to copy and is left out. An empty
            // FieldNames lets every stored field through.
            if (field.IsStored() && field.storedIndex() >= 0
                && (provider_->FieldNames.isEmpty() || provider_->FieldNames.contains(field.FieldName(), Qt::CaseInsensitive)))
                def.fields.push_back(field.Definition());
        }
    }
    for (const FieldDef& field : fieldDefs_) {
        // The check also covers the provider's fields, so a field defined here cannot take the
        // place of one of them.
        if (def.findField(field.name))
            fail(QStringLiteral("Field '%1' is defined twice").arg(field.name), BtrieveStatus::InvalidOperation);
        def.fields.push_back(field);
    }
    int number = 0;
    for (const IndexDef& index : indexes_) {
        KeyDef key;
        key.number = number++;
        key.unique = index.options.testFlag(ixUnique);
        for (const QString& field : index.fields)
            key.segments.push_back(KeySegment{field, index.options.testFlag(ixCaseInsensitive), index.options.testFlag(ixDescending)});
        def.keys.push_back(key);
    }
    return def;
}

// With prepareOnly the binding describes the fields but has no store, and nothing is created.
// Otherwise the tables are made in a local store first, so a failing statement leaves store_ as it
// was.
TDataSet::Binding TClientDataSet::openStorage(bool prepareOnly)
{
    const TableDef def = structure();
    if (def.fields.empty())
        fail(QStringLiteral("No fields are defined and no provider gives them"), BtrieveStatus::InvalidOperation);
    Binding binding;
    binding.table = kTable;
    binding.physical = def;
    binding.layout = def;
    if (prepareOnly)
        return binding;
    auto store = std::make_unique<db::Store>();
    for (const QString& statement : db::Dictionary::tableStatements(def, kTable))
        store->sql().exec(statement);
    // The log has the same columns as the data with the kind of change put in front. It is
    // searched by _qz_rid alone and so needs none of the data table's keys.
    TableDef log = def;
    log.keys.clear();
    log.fields.insert(log.fields.begin(), fieldDefFor(QStringLiteral("_qz_kind"), TFieldType::ftInteger, 0));
    // An AutoInc column is a plain integer in the log: its numbers are copied from the data table,
    // not counted up there.
    for (FieldDef& field : log.fields)
        if (field.btrieveType == BtrieveType::AutoInc)
            field.btrieveType = BtrieveType::Integer;
    for (const QString& statement : db::Dictionary::tableStatements(log, kTable + QStringLiteral("$log")))
        store->sql().exec(statement);
    // Both members must be set before the filling, which works on store_ and table_.
    store_ = std::move(store);
    table_ = def;
    binding.store = store_.get();
    if (provider_ && provider_->DataSet)
        fillFromProvider();
    return binding;
}

void TClientDataSet::closeStorage()
{
    // The log lives in the store as well, so changes that were neither applied nor merged end with
    // the close.
    store_.reset();
}

QString TClientDataSet::logTable() const
{
    return db::quoteIdentifier(kTable + QStringLiteral("$log"));
}

// Copies the provider's records in their present order. A source that was closed is opened for the
// copy and closed after it; one that was open goes back to the record it stood on, if that
// record's bookmark is still valid.
void TClientDataSet::fillFromProvider()
{
    TDataSet& source = *provider_->DataSet;
    const bool wasActive = source.Active();
    if (!wasActive)
        source.Open();
    QStringList parameters;
    for (std::size_t i = 0; i < table_.fields.size(); ++i)
        parameters << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(db::quoteIdentifier(kTable), columnList(table_), parameters.join(QStringLiteral(", ")));
    const TBookmark position = source.GetBookmark();
    // The source's field of each column, looked up once rather than per
    // record, and whether its stored cells may be bound as they are: the
    // column is the source's own field of the same type and storage.
    std::vector<const TField*> from;
    std::vector<char> asStored;
    from.reserve(table_.fields.size());
    asStored.reserve(table_.fields.size());
    // A column with no stored source field, such as one defined only here, gets a null pointer and
    // is filled with the stored form of an empty value.
    for (const FieldDef& field : table_.fields) {
        const TField* sourceField = source.FindField(field.name);
        if (sourceField && !sourceField->IsStored())
            sourceField = nullptr;
        from.push_back(sourceField);
        asStored.push_back(sourceField && sourceField->DataType() == db::fieldTypeOf(field)
            && sourceField->Definition().btrieveType == field.btrieveType);
    }
    db::SqlStatement& statement = store_->sql().cached(insert);
    source.DisableControls();
    // One transaction for the whole copy: the private store needs no commit
    // per record.
    store_->sql().exec(QStringLiteral("BEGIN"));
    try {
        for (source.First(); !source.Eof(); source.Next()) {
            db::StatementScope row(statement);
            for (std::size_t i = 0; i < table_.fields.size(); ++i) {
                // Parameters count from 1, so column 0 is bound at 1. When the cell cannot be
                // bound as stored, the value goes through the conversion below instead.
                if (asStored[i] && from[i]->bindStoredCell(*row, int(i) + 1))
                    continue;
                const FieldDef& field = table_.fields[i];
                const QVariant value = from[i] ? from[i]->Value() : QVariant();
                row->bind(int(i) + 1, db::toStored(field, db::fieldTypeOf(field), value));
            }
            row->step();
        }
        store_->sql().exec(QStringLiteral("COMMIT"));
        if (wasActive && source.BookmarkValid(position))
            source.GotoBookmark(position);
    } catch (...) {
        // SQLite ends a transaction by itself on some errors, and a ROLLBACK would then fail and
        // hide the first error.
        if (store_->sql().inTransaction())
            store_->sql().exec(QStringLiteral("ROLLBACK"));
        source.EnableControls();
        throw;
    }
    source.EnableControls();
    if (!wasActive)
        source.Close();
}

// The provider is set aside while opening, so its fields and records are not taken and the fields
// defined here must be enough. It is put back on success and on failure, because ApplyUpdates
// needs it later.
void TClientDataSet::CreateDataSet()
{
    Close();
    TDataSetProvider* provider = provider_;
    provider_ = nullptr;
    try {
        Open();
    } catch (...) {
        provider_ = provider;
        throw;
    }
    provider_ = provider;
}

// Keeps at most one log row per record, with the values from before its first change. Edits of a
// record already logged add nothing; edited then deleted becomes a delete with the first
// originals; inserted then deleted leaves no row, as the provider never knew the record. For an
// edit or a delete it must run before the data table changes, since it copies the row from there.
void TClientDataSet::logOriginal(qint64 recordId, int kind)
{
    if (!LogChanges)
        return;
    db::SqlConnection& sql = store_->sql();
    qint64 logged = 0;
    {
        db::StatementScope statement(sql.cached(QStringLiteral("SELECT _qz_kind FROM %1 WHERE _qz_rid = ?").arg(logTable())));
        statement->bindInt(1, recordId);
        if (statement->step())
            logged = statement->columnInt(0);
    }
    // An insert has no original, so only its id and kind are noted. Its values are read from the
    // data table when it is applied, which is why later edits of it need no logging.
    if (kind == ChangeInserted) {
        db::StatementScope statement(sql.cached(QStringLiteral("INSERT INTO %1 (_qz_rid, _qz_kind) VALUES (?, 1)").arg(logTable())));
        statement->bindInt(1, recordId);
        statement->step();
        return;
    }
    if (logged == ChangeInserted && kind == ChangeDeleted) {
        db::StatementScope statement(sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?").arg(logTable())));
        statement->bindInt(1, recordId);
        statement->step();
        return;
    }
    if (logged != 0) {
        if (logged == ChangeModified && kind == ChangeDeleted) {
            db::StatementScope statement(sql.cached(QStringLiteral("UPDATE %1 SET _qz_kind = 3 WHERE _qz_rid = ?").arg(logTable())));
            statement->bindInt(1, recordId);
            statement->step();
        }
        return;
    }
    // First change of this record: the row as it stands now is copied as the original.
    db::StatementScope statement(sql.cached(QStringLiteral("INSERT INTO %1 (_qz_rid, _qz_kind, %2) SELECT _qz_rid, ?, %2 FROM %3 WHERE _qz_rid = ?")
                                                .arg(logTable(), columnList(table_), db::quoteIdentifier(kTable))));
    statement->bindInt(1, kind);
    statement->bindInt(2, recordId);
    statement->step();
}

qint64 TClientDataSet::insertRecord(const std::vector<QVariant>& values)
{
    // The insert goes first because the log needs the id it returns. Updates and deletes log
    // first, while the old row can still be copied.
    const qint64 recordId = TDataSet::insertRecord(values);
    logOriginal(recordId, ChangeInserted);
    return recordId;
}

void TClientDataSet::updateRecord(qint64 recordId, const std::vector<QVariant>& values, const std::vector<QVariant>& original)
{
    logOriginal(recordId, ChangeModified);
    TDataSet::updateRecord(recordId, values, original);
}

void TClientDataSet::deleteRecord(qint64 recordId)
{
    logOriginal(recordId, ChangeDeleted);
    TDataSet::deleteRecord(recordId);
}

// The inherited search comes first; only when it finds no key is an ascending, case-sensitive one
// made from the fields. An unknown field gives no key.
std::optional<KeyDef> TClientDataSet::keyForFieldNames(const QStringList& fields)
{
    if (auto key = TDataSet::keyForFieldNames(fields))
        return key;
    // An order of a client data set needs no defined index: make one.
    KeyDef key;
    // Keys from defined indexes count up from 0, and 1000 keeps this one apart from them.
    key.number = 1000;
    QStringList columns;
    for (const QString& name : fields) {
        const FieldDef* field = table_.findField(name);
        if (!field)
            return std::nullopt;
        key.segments.push_back(KeySegment{field->name, false, false});
        columns << db::quoteIdentifier(field->name);
    }
    // The index is named after its fields in lower case, so asking for "Name;City" and later for
    // "name;city" creates it once.
    store_->sql().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(db::quoteIdentifier(kTable + QStringLiteral("#") + fields.join(QLatin1Char(';')).toLower()),
                                db::quoteIdentifier(kTable), columns.join(QStringLiteral(", "))));
    return key;
}

std::optional<KeyDef> TClientDataSet::keyForIndexName(const QString& name)
{
    // indexes_ and table_.keys run in parallel, and indexes_ cannot change while the data set is
    // open.
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return table_.keys[i];
    return TDataSet::keyForIndexName(name);
}

int TClientDataSet::ChangeCount() const
{
    if (!Active())
        return 0;
    db::StatementScope statement(store_->sql().cached(QStringLiteral("SELECT COUNT(*) FROM %1").arg(logTable())));
    return statement->step() ? int(statement->columnInt(0)) : 0;
}

void TClientDataSet::MergeChangeLog()
{
    checkActive();
    store_->sql().exec(QStringLiteral("DELETE FROM %1").arg(logTable()));
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    CheckBrowseMode();
    store_->sql().exec(QStringLiteral("DELETE FROM %1").arg(logTable()));
    emptyAll();
}

void TClientDataSet::CancelUpdates()
{
    checkActive();
    // An edit in progress is dropped first, as its record may be removed or replaced below.
    Cancel();
    const QString table = db::quoteIdentifier(kTable);
    const QString columns = columnList(table_);
    store_->beginWrite();
    // Inserted and edited records are deleted, then the originals of edited and deleted ones are
    // put back under their old ids. If 5 was edited, 7 inserted and 3 deleted, then 5 and 7 go and
    // 5 and 3 return. The deletes must come first, or record 5 would clash with its own id; the
    // log is emptied last because both steps read it.
    store_->sql().exec(QStringLiteral("DELETE FROM %1 WHERE _qz_rid IN (SELECT _qz_rid FROM %2 WHERE _qz_kind IN (1, 2));"
                                      "INSERT INTO %1 (_qz_rid, %3) SELECT _qz_rid, %3 FROM %2 WHERE _qz_kind IN (2, 3);"
                                      "DELETE FROM %2;")
                           .arg(table, logTable(), columns));
    store_->endWrite(kTable);
    resyncAfterChange();
}

// Replays one change on the provider's data set. A delete has no current values and an insert no
// original ones, so each of these vectors is read only for the kinds that use it.
void TClientDataSet::applyChange(qint64 recordId, int kind, const QStringList& keyFields)
{
    TDataSet& target = *provider_->DataSet;
    auto readRow = [this](const QString& table, qint64 id) {
        std::vector<QVariant> row;
        db::StatementScope statement(
            store_->sql().cached(QStringLiteral("SELECT %1 FROM %2 WHERE _qz_rid = ?").arg(columnList(table_), table)));
        statement->bindInt(1, id);
        if (statement->step())
            for (std::size_t i = 0; i < table_.fields.size(); ++i)
                row.push_back(fieldValueOf(table_.fields[i], statement->column(int(i))));
        return row;
    };
    const std::vector<QVariant> current = kind == ChangeDeleted ? std::vector<QVariant>() : readRow(db::quoteIdentifier(kTable), recordId);
    const std::vector<QVariant> original = kind == ChangeInserted ? std::vector<QVariant>() : readRow(logTable(), recordId);
    // With changedOnly, fields equal to their original are not set, so the target keeps what it
    // now holds in them. Fields the target lacks or does not store are passed over.
    auto assign = [&](bool changedOnly) {
        for (std::size_t i = 0; i < table_.fields.size(); ++i) {
            TField* field = target.FindField(table_.fields[i].name);
            if (!field || !field->IsStored() || (changedOnly && current[i] == original[i]))
                continue;
            field->SetValue(current[i]);
        }
    };
    if (kind == ChangeInserted) {
        target.Append();
        assign(false);
        target.Post();
        return;
    }
    QVariantList keys;
    for (const QString& name : keyFields) {
        const FieldDef* field = table_.findField(name);
        if (!field)
            fail(QStringLiteral("The key field '%1' is not a field of the data set").arg(name), BtrieveStatus::InvalidOperation);
        // The original values are searched for, since the key itself may have been edited: a key
        // changed from 7 to 9 is located as 7, and the edit then writes 9. The pointer difference
        // is the field's position in the row.
        keys << original[std::size_t(field - table_.fields.data())];
    }
    if (!target.Locate(keyFields.join(QLatin1Char(';')), keys.size() == 1 ? keys.first() : QVariant(keys)))
        fail(QStringLiteral("The record to update no longer exists"), BtrieveStatus::KeyNotFound);
    if (kind == ChangeDeleted) {
        target.Delete();
        return;
    }
    target.Edit();
    assign(true);
    target.Post();
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    CheckBrowseMode();
    if (!provider_ || !provider_->DataSet)
        fail(QStringLiteral("No provider to apply the changes to"), BtrieveStatus::InvalidOperation);
    TDataSet& target = *provider_->DataSet;
    const bool wasActive = target.Active();
    if (!wasActive)
        target.Open();
    QStringList keyFields;
    for (const QString& name : provider_->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keyFields << name.trimmed();
    // Without key fields from the provider, those of the target's active index are used. If there
    // are none either, inserts still go through, while edits and deletes fail one by one in the
    // loop.
    if (keyFields.isEmpty())
        keyFields = target.IndexFields();
    // The list is read to its end before anything is applied, because the loop deletes rows from
    // the log.
    std::vector<std::pair<qint64, int>> changes;
    {
        db::StatementScope statement(store_->sql().cached(QStringLiteral("SELECT _qz_rid, _qz_kind FROM %1 ORDER BY _qz_rid").arg(logTable())));
        while (statement->step())
            changes.emplace_back(statement->columnInt(0), int(statement->columnInt(1)));
    }
    applyErrors_.clear();
    for (const auto& [recordId, kind] : changes) {
        try {
            if (kind != ChangeInserted && keyFields.isEmpty())
                fail(QStringLiteral("No key fields find the changed records"), BtrieveStatus::InvalidKeyNumber);
            applyChange(recordId, kind, keyFields);
        } catch (const Exception& error) {
            // A failed Post can leave the target in the middle of an edit, which has to end before
            // the next change is tried.
            if (target.State() == TDataSetState::dsEdit || target.State() == TDataSetState::dsInsert)
                target.Cancel();
            applyErrors_ << error.message();
            // With maxErrors 0 the first error stops the run, with 2 the third does, and a
            // negative number lets it go on to the end.
            if (maxErrors >= 0 && applyErrors_.size() > maxErrors)
                break;
            continue;
        }
        // Reached only when the change went through. Taking it off the log at once keeps a later
        // call from applying it again.
        db::StatementScope statement(store_->sql().cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?").arg(logTable())));
        statement->bindInt(1, recordId);
        statement->step();
    }
    if (!wasActive)
        target.Close();
    return int(applyErrors_.size());
}

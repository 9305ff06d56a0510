/*
 * Shows a data set, which has only one current record, as a table of many rows. A cell request
 * goes through data and Row to the cache, and on a miss to readPage, which visits a page of
 * records and returns the data set to its place. Notices from the data set arrive through Link:
 * most end in dataSetChanged, which recounts the rows, while a plain scroll only moves the current
 * row. Edits go the other way: setData moves to the row, enters edit state and writes the field.
 * Both directions rely on rowCount_, currentRow_ and inserting_ agreeing with the data set.
 */
#include "platform/ui/DataSetModel.h"

#include <algorithm>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DataSetPeek.h"
#include "platform/db/EditMask.h"
#include "platform/ui/RichText.h"

namespace {

// Rows are read this many at a time, starting a little above the one asked
// for, so that scrolling either way finds its rows read.
constexpr int pageSize = 100;
constexpr int pageLead = 20;
// Rows kept; a screenful is some tens, so this spans many pages.
constexpr std::size_t cacheLimit = 1000;

// Decides which columns data aligns to the right; a type not listed, such as ftBoolean, goes to
// the left.
bool isNumeric(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return true;
    default:
        return false;
    }
}

}

GridRow ReadGridRow(const TDataSet& dataSet)
{
    GridRow row;
    // Copies each field, shown or not, so that colour and picture functions can ask the row for
    // fields that have no column.
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& field = dataSet.Fields(i);
        // A masked code shows with its literals, as in its editor; the
        // stored value holds the typed characters only.
        row.Set(field.FieldName(), field.Value(), MaskedText(field));
    }
    row.Bookmark = dataSet.GetBookmark();
    return row;
}

void GridRow::Set(const QString& fieldName, const QVariant& value, const QString& text)
{
    // Value and Text look names up in lower case, so the keys must be stored that way.
    const QString key = fieldName.toLower();
    values_.insert(key, value);
    texts_.insert(key, text);
}

// Turns the data set's notices into calls on the model that owns it. The peek test matters most
// for DataSetChanged: readPage ends with such a notice, and answering it would empty the cache
// that was just filled.
class DataSetModel::Link final : public TDataLink {
public:
    explicit Link(DataSetModel& model)
        : model_(model)
    {
    }
    void ActiveChanged() override { model_.dataSetChanged(); }
    void DataSetChanged() override
    {
        // The notice a peek sends when it ends reports no change.
        if (!PeekInProgress())
            model_.dataSetChanged();
    }
    void DataSetScrolled() override
    {
        if (!PeekInProgress())
            model_.dataSetScrolled();
    }
    void RecordChanged(TField*) override { model_.recordChanged(); }
    void EditingChanged() override { model_.dataSetChanged(); }
    // The last moment at which other rows can be read, since PeekRecords does nothing outside
    // browse state.
    void EditingStarts() override { model_.readShownRows(); }

private:
    DataSetModel& model_;
};

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
    , link_(std::make_unique<Link>(*this))
{
}

DataSetModel::~DataSetModel() = default;

TDataSource* DataSetModel::DataSource() const { return link_->DataSource(); }

// Recounts at once, so the rows of the former source go even when the new one has no active data
// set.
void DataSetModel::SetDataSource(TDataSource* source)
{
    link_->SetDataSource(source);
    dataSetChanged();
}

TDataSet* DataSetModel::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

// A reset, because the number of columns may change. Check-box, picture, rich text and hint
// settings are kept by field name and so outlive a new column list.
void DataSetModel::SetColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

int DataSetModel::ColumnOf(const QString& fieldName) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Null for a column out of range, for an inactive link or for a field name the data set does not
// know; callers test for it.
TField* DataSetModel::FieldOf(int column) const
{
    const TDataSet* dataSet = DataSet();
    if (!dataSet || column < 0 || column >= int(columns_.size()))
        return nullptr;
    return dataSet->FindField(columns_[std::size_t(column)].fieldName);
}

void DataSetModel::SetCheckBoxColumn(
    const QString& fieldName, const QString& checkedValue, const QString& uncheckedValue)
{
    checkBoxes_.insert(fieldName.toLower(), { checkedValue, uncheckedValue });
    Refresh();
}

void DataSetModel::ClearCheckBoxColumns()
{
    checkBoxes_.clear();
    Refresh();
}

bool DataSetModel::IsCheckBoxColumn(const QString& fieldName) const
{
    return checkBoxes_.contains(fieldName.toLower());
}

void DataSetModel::SetRichTextColumn(const QString& fieldName, bool richText)
{
    richText_.insert(fieldName.toLower(), richText);
    Refresh();
}

// Needs no Refresh, as headerData looks the hint up each time it is asked for.
void DataSetModel::SetColumnHint(const QString& fieldName, const QString& hint)
{
    hints_.insert(fieldName.toLower(), hint);
}

bool DataSetModel::IsRichTextColumn(const QString& fieldName) const
{
    return richText_.value(fieldName.toLower());
}

// The function must be callable: data calls it without a test each time the view asks for the
// cell's decoration.
void DataSetModel::SetPictureColumn(const QString& fieldName, std::function<QIcon(const GridRow&)> picture)
{
    pictures_.insert(fieldName.toLower(), std::move(picture));
    Refresh();
}

// Asking for the row that is already current returns before CheckBrowseMode, so an edit in
// progress there is not posted. This lets setData write several cells of one record in a single
// edit.
bool DataSetModel::MoveTo(int row)
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || row < 0 || row >= rowCount_)
        return false;
    if (row == currentRow_)
        return true;
    // The extra row of an insert has no stored record to move to.
    if (inserting_ && row == rowCount_ - 1)
        return true;
    // Leaving a record being edited posts it first, as any scroll does.
    dataSet->CheckBrowseMode();
    // A row read since the records last changed is reached by its key; the
    // post above may have changed them.
    const auto cached = cache_.find(row);
    // The lookup comes after the post, which can empty the cache through dataSetChanged. Record
    // numbers count from 1 and rows from 0, hence row + 1.
    if (cached != cache_.end() && !cached->second.Bookmark.isNull()) {
        dataSet->GotoBookmark(cached->second.Bookmark, row + 1);
        return true;
    }
    // Without a usable record number the move is absolute, otherwise relative: from record 5 (row
    // 4) to row 7 it is MoveBy(3).
    const int from = dataSet->RecNo() - 1;
    if (from < 0)
        dataSet->SetRecNo(row + 1);
    else
        dataSet->MoveBy(row - from);
    return true;
}

GridRow DataSetModel::readCurrent() const { return ReadGridRow(*DataSet()); }

void DataSetModel::cacheRow(int row, GridRow values) const
{
    // Only a new row joins cacheOrder_, so each cached row stands there once and eviction goes by
    // first reading. The row just written survives the loop below: a new one is last in line, and
    // rewriting an old one does not make the cache grow.
    if (cache_.insert_or_assign(row, std::move(values)).second)
        cacheOrder_.push_back(row);
    while (cache_.size() > cacheLimit) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
    }
}

void DataSetModel::readPage(int row) const
{
    TDataSet* dataSet = DataSet();
    // The row being inserted is not a stored record and must not count as a position to read.
    const int records = inserting_ ? rowCount_ - 1 : rowCount_;
    // With 1000 records, row 250 reads rows 230 to 329, row 5 starts at 0, and row 990 starts at
    // 900 so that the last page is still full. With fewer than 100 records the start is 0.
    const int first = std::max(0, std::min(row - pageLead, records - pageSize));
    PeekRecords(*dataSet, first, std::min(pageSize, records - first), [&](int position) {
        ++recordsRead_;
        cacheRow(position, ReadGridRow(*dataSet));
    });
}

// The pointer is good until the row is evicted or the cache cleared, so use it at once and do not
// keep it.
const GridRow* DataSetModel::Row(int row) const
{
    if (!DataSet() || row < 0 || row >= rowCount_)
        return nullptr;
    if (row == currentRow_) {
        // The current record is read from its fields each time: an edit in
        // progress shows while it is typed.
        cacheRow(row, readCurrent());
        return &cache_.at(row);
    }
    auto found = cache_.find(row);
    if (found == cache_.end()) {
        readPage(row);
        found = cache_.find(row);
    }
    // Still missing when the peek read nothing, for example while another record is edited and
    // this row was not cached before; data then shows an empty cell.
    return found == cache_.end() ? nullptr : &found->second;
}

// A boolean value decides by itself; any other is compared by display text, so with a checkedValue
// of "Y" a text of "y" is checked too.
bool DataSetModel::isChecked(const GridRow& row, const QString& fieldName) const
{
    const QVariant value = row.Value(fieldName);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return row.Text(fieldName).compare(
               checkBoxes_.value(fieldName.toLower()).checkedValue, Qt::CaseInsensitive)
        == 0;
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return {};
    const GridRow* row = Row(index.row());
    if (!row)
        return {};
    const QString& fieldName = columns_[std::size_t(index.column())].fieldName;
    const bool checkBox = IsCheckBoxColumn(fieldName);
    const bool picture = pictures_.contains(fieldName.toLower());
    switch (role) {
    case Qt::DisplayRole:
        if (checkBox || picture)
            return {};
        return IsRichTextColumn(fieldName) ? PlainTextOf(row->Text(fieldName)) : row->Text(fieldName);
    case Qt::EditRole:
        return row->Value(fieldName).isNull() ? QString() : row->Value(fieldName).toString();
    case RawValueRole:
        return row->Value(fieldName);
    case Qt::CheckStateRole:
        if (!checkBox)
            return {};
        return isChecked(*row, fieldName) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return picture ? QVariant(pictures_.value(fieldName.toLower())(*row)) : QVariant();
    case Qt::TextAlignmentRole: {
        const TField* field = FieldOf(index.column());
        return field && isNumeric(field->DataType()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Runs the function once for each of the two roles and returns one of its two colours. An
    // invalid colour becomes an empty value, which leaves the view its own.
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!OnCalcCellColors)
            return {};
        QColor text;
        QColor background;
        OnCalcCellColors(fieldName, *row, text, background);
        const QColor& colour = role == Qt::ForegroundRole ? text : background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        // The indicator: the current record, marked while it is edited.
        if (section != currentRow_)
            return QString();
        const TDataSet* dataSet = DataSet();
        // Any state but browse counts as editing here, an insert included.
        const bool editing = dataSet && dataSet->State() != TDataSetState::dsBrowse;
        return editing ? QStringLiteral("\u270E") : QStringLiteral("\u25B6");
    }
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 && section < int(columns_.size()))
        return hints_.value(columns_[std::size_t(section)].fieldName.toLower());
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= int(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    // A tilde in a title marks a line break: "Unit~price" shows on two lines.
    QString title = columns_[std::size_t(section)].title;
    return title.replace(QLatin1Char('~'), QLatin1Char('\n'));
}

// A field found by FieldOf proves that the column is in range and the data set is there, so the
// tests after it can use both. Only fkData fields qualify, which keeps calculated and lookup
// fields out.
bool DataSetModel::canEdit(int column) const
{
    const TField* field = FieldOf(column);
    return !ReadOnly && field && !columns_[std::size_t(column)].readOnly && !field->ReadOnly()
        && field->FieldKind() == TFieldKind::fkData && DataSet()->CanModify();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (canEdit(index.column())) {
        // A check box gets no text editor; its click reaches setData as CheckStateRole.
        if (IsCheckBoxColumn(columns_[std::size_t(index.column())].fieldName))
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !canEdit(index.column()) || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    TDataSet* dataSet = DataSet();
    // Moving comes first, because it may post an edit on another row and leave the data set in
    // browse state, which the next test must see.
    if (!MoveTo(index.row()))
        return false;
    if (dataSet->State() == TDataSetState::dsBrowse) {
        if (!DataSource()->AutoEdit)
            return false;
        dataSet->Edit();
    }
    TField* field = FieldOf(index.column());
    const QString& fieldName = columns_[std::size_t(index.column())].fieldName;
    if (role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        if (field->DataType() == TFieldType::ftBoolean)
            field->SetAsBoolean(checked);
        else {
            const CheckBox box = checkBoxes_.value(fieldName.toLower());
            field->SetAsString(checked ? box.checkedValue : box.uncheckedValue);
        }
    } else {
        // The value stays in the record being edited; nothing is posted here. Moving to another
        // row does that.
        field->SetValue(value);
    }
    return true;
}

// Needs rowCount_ and inserting_ up to date, since an insert takes the last row; dataSetChanged
// therefore calls it after the rows are adjusted.
void DataSetModel::updateCurrentRow()
{
    const TDataSet* dataSet = DataSet();
    int row = -1;
    if (dataSet && inserting_)
        row = rowCount_ - 1;
    else if (dataSet && !dataSet->IsEmpty())
        row = dataSet->RecNo() - 1;
    if (row != currentRow_) {
        const int previous = currentRow_;
        currentRow_ = row;
        // The former row may just have been removed, and a header signal must not name a row that
        // is gone.
        if (previous >= 0 && previous < rowCount_)
            Q_EMIT headerDataChanged(Qt::Vertical, previous, previous);
        Q_EMIT currentRowChanged(row);
    }
    // Sent even when the row is the same, as its mark changes when an edit begins or ends.
    if (row >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

void DataSetModel::dataSetScrolled()
{
    // A move leaves the rows as they are: only the current row changes, and
    // the data set keeps its position, so nothing is read or counted.
    const TDataSet* dataSet = DataSet();
    // An insert or edit changes more than the position, so it takes the full path.
    if (!dataSet || inserting_ || dataSet->State() != TDataSetState::dsBrowse) {
        dataSetChanged();
        return;
    }
    const int row = dataSet->IsEmpty() ? -1 : dataSet->RecNo() - 1;
    // A position past the counted rows means that records were added, so they are counted again.
    if (row >= rowCount_) {
        dataSetChanged();
        return;
    }
    if (row == currentRow_)
        return;
    currentRow_ = row;
    Q_EMIT currentRowChanged(row);
}

void DataSetModel::readShownRows()
{
    const TDataSet* dataSet = DataSet();
    if (!dataSet || dataSet->State() != TDataSetState::dsBrowse || rowCount_ == 0)
        return;
    // With the current row at 50 the default is rows 30 to 70; the limits below cut off what lies
    // outside the table.
    auto [first, last]
        = ShownRows ? ShownRows() : std::pair { currentRow_ - pageLead, currentRow_ + pageLead };
    first = std::max(0, first);
    last = std::min(rowCount_ - 1, last);
    // The current record too: an append or insert is about to leave it, and
    // a post just before may have emptied the cache before it was shown.
    if (currentRow_ >= 0)
        cacheRow(currentRow_, readCurrent());
    // One readPage usually serves many turns: if row 200 is missing it reads from 180 on, and the
    // following rows are then found in the cache.
    for (int row = first; row <= last; ++row)
        if (row != currentRow_ && !cache_.count(row))
            readPage(row);
}

void DataSetModel::dataSetChanged()
{
    const TDataSet* dataSet = DataSet();
    const bool editing = dataSet
        && (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert);
    const int stored = dataSet ? dataSet->RecordCount() : 0;
    // While a record is edited the others stay as they were read before the
    // edit began (only the current row is read, from its fields).
    if (!editing || stored != storedRows_) {
        cache_.clear();
        cacheOrder_.clear();
    }
    storedRows_ = stored;
    inserting_ = dataSet && dataSet->State() == TDataSetState::dsInsert;
    // With 40 stored records an insert makes 41 rows, the new one at row 40. Once posted, 41 are
    // stored and the count stays, so no row is added or removed.
    const int rows = stored + (inserting_ ? 1 : 0);
    // Rows come and go at the end, so the view keeps its place; the
    // dataChanged below redraws whatever moved.
    if (rows > rowCount_) {
        // Qt requires the count to change between the begin and end calls; here and below,
        // rowCount_ is set only there.
        beginInsertRows(QModelIndex(), rowCount_, rows - 1);
        rowCount_ = rows;
        endInsertRows();
    } else if (rows < rowCount_) {
        beginRemoveRows(QModelIndex(), rows, rowCount_ - 1);
        rowCount_ = rows;
        endRemoveRows();
    }
    updateCurrentRow();
    if (rowCount_ > 0 && !columns_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount_ - 1, int(columns_.size()) - 1));
}

// Redraws the whole row whichever field changed, since colours and pictures of other cells may
// depend on it.
void DataSetModel::recordChanged()
{
    if (currentRow_ < 0 || columns_.empty())
        return;
    Q_EMIT dataChanged(index(currentRow_, 0), index(currentRow_, int(columns_.size()) - 1));
}

// While a record is edited and the record count is unchanged, the cached rows stay and are only
// redrawn.
void DataSetModel::Refresh() { dataSetChanged(); }

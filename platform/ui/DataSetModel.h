#pragma once
// The model behind a data grid: the records of a data set (through its data
// source) as rows, the grid's column list as columns.
//
// Only what is shown is read: rows are read a page at a time around the rows
// the view asks for (DataSetPeek.h), kept in a bounded cache, and dropped when
// the data set changes. The current record is the current row; its values are
// always read from the fields, so an edit shows while it is typed. A record
// being inserted shows as an extra row at the end. Records cannot be read
// while one is edited: the rows shown are read just before an edit begins and
// kept until it ends, so the stored rows keep their values meanwhile.

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QVariant>

#include "platform/db/DataSet.h"
#include "platform/ui/GridColumn.h"

class TDataSource;
class TField;

// The values of one record as a grid row holds them.
class GridRow final {
public:
    // The field's value (null for an unknown field).
    QVariant Value(const QString& fieldName) const { return values_.value(fieldName.toLower()); }
    // The field's display text.
    QString Text(const QString& fieldName) const { return texts_.value(fieldName.toLower()); }
    void Set(const QString& fieldName, const QVariant& value, const QString& text);
    // The record the row shows.
    TBookmark Bookmark;

private:
    QHash<QString, QVariant> values_;
    QHash<QString, QString> texts_;
};

// The values of the data set's current record as a row.
GridRow ReadGridRow(const TDataSet& dataSet);

class DataSetModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The raw field value of a cell (sorting and tests never parse the text).
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    const std::vector<GridColumn>& Columns() const { return columns_; }
    void SetColumns(std::vector<GridColumn> columns);
    // Index of the column showing fieldName (any case), -1 when none.
    int ColumnOf(const QString& fieldName) const;
    TField* FieldOf(int column) const;

    // Read-only for the whole grid.
    bool ReadOnly = false;

    // A check-box column: checked when the field's text equals checkedValue
    // (any case; a boolean field: when true); a click writes checkedValue or
    // uncheckedValue.
    void SetCheckBoxColumn(
        const QString& fieldName, const QString& checkedValue, const QString& uncheckedValue);
    void ClearCheckBoxColumns();
    bool IsCheckBoxColumn(const QString& fieldName) const;
    // Columns whose field holds stored rich text show its plain text.
    void SetRichTextColumn(const QString& fieldName, bool richText);
    bool IsRichTextColumn(const QString& fieldName) const;
    // A column's hint, shown over its title: what a short title stands for.
    void SetColumnHint(const QString& fieldName, const QString& hint);
    // A picture column shows the picture the function gives for a row (null
    // icon: none) instead of text.
    void SetPictureColumn(const QString& fieldName, std::function<QIcon(const GridRow&)> picture);

    // Colours of a cell: the function may change text and background (both
    // start invalid: the grid's own colours).
    using CellColors
        = std::function<void(const QString& fieldName, const GridRow& row, QColor& text, QColor& background)>;
    CellColors OnCalcCellColors;

    // The row of the current record; -1 when there is none.
    int CurrentRow() const { return currentRow_; }
    // Makes the record of row current (a scroll of the data set, with its
    // events). Returns false when row is not a record.
    bool MoveTo(int row);
    // The values of a row, read when not cached; nullptr for a row that is
    // not a record.
    const GridRow* Row(int row) const;
    // Re-reads everything (after the data set changed behind its data source).
    void Refresh();
    // The rows the view shows, first and last (inclusive); read before an
    // edit begins. Unset: the rows around the current one.
    std::function<std::pair<int, int>()> ShownRows;
    // How many records were read since the model was made (for tests).
    int RecordsRead() const { return recordsRead_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a cell into its field: the data set enters edit state first
    // (when its data source allows), the field checks the value. Exceptions
    // of the data set and the field propagate.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The current row moved; after a move alone the view repaints the row
    // indicators of both rows itself.
    void currentRowChanged(int row);

private:
    class Link;
    struct CheckBox {
        QString checkedValue;
        QString uncheckedValue;
    };

    GridRow readCurrent() const;
    void readPage(int row) const;
    void cacheRow(int row, GridRow values) const;
    bool isChecked(const GridRow& row, const QString& fieldName) const;
    bool canEdit(int column) const;
    void dataSetChanged();
    void dataSetScrolled();
    void recordChanged();
    void readShownRows();
    void updateCurrentRow();

    std::unique_ptr<Link> link_;
    std::vector<GridColumn> columns_;
    int rowCount_ = 0;
    int currentRow_ = -1;
    bool inserting_ = false;
    // The stored records when the cache was last filled in browse state.
    int storedRows_ = 0;
    QHash<QString, CheckBox> checkBoxes_;
    QHash<QString, bool> richText_;
    QHash<QString, QString> hints_;
    QHash<QString, std::function<QIcon(const GridRow&)>> pictures_;
    mutable std::unordered_map<int, GridRow> cache_;
    mutable std::list<int> cacheOrder_;
    mutable int recordsRead_ = 0;
};

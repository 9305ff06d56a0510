#include "platform/ui/DBGrid.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"
#include "platform/db/EditMask.h"
#include "platform/ui/GridFooter.h"
#include "platform/ui/GridHeader.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/MdiWindows.h"

namespace {

const char* const popupGridProperty = "qzPopupGrid";
// The blank room below a view's rows, in pixels (see RowsInStep).
const char* const rowsRoomProperty = "qzRowsRoom";
constexpr int cellPadding = 8;

}

class TDBGrid::GridView final : public QTableView {
public:
    GridView(TDBGrid& grid, QWidget* parent)
        : QTableView(parent)
        , grid_(grid)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A key that types text into an empty entry grid goes into its first row.
        if (!event->text().isEmpty() && event->text().front().isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            grid_.startFirstRow(currentIndex().column());
        if (!grid_.handleKey(event))
            QTableView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            grid_.startFirstRow(columnAt(int(event->position().x())));
        if (scrollHeld_)
            showAsSeen();
        QTableView::mousePressEvent(event);
        releaseScroll();
    }
    // A click gives the grid the focus before its press reaches the grid,
    // and what the window does as the grid is entered (a line started at
    // the end), or as the control the clerk leaves is left (a box whose
    // exit shows its rows again), would scroll the rows under the pointer
    // away first: the press would then land on whatever row scrolled there.
    // The rows go back to where the clerk last saw them drawn, once the
    // focus is in and again as the press comes, and stay there until the
    // press is handled; a press that went to the headers or a scroll bar
    // ends the hold once it is done.
    void focusInEvent(QFocusEvent* event) override
    {
        if (event->reason() == Qt::MouseFocusReason && !scrollHeld_) {
            showAsSeen();
            scrollHeld_ = true;
            QTimer::singleShot(0, this, [this] { releaseScroll(); });
        }
        QTableView::focusInEvent(event);
    }
    // A panel kept in step with a line grid (KeepRowsInStep) may be given
    // blank room below its rows, so that both stop their rows at one height.
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        QMargins margins = viewportMargins();
        if (const int room = property(rowsRoomProperty).toInt(); margins.bottom() != room) {
            margins.setBottom(room);
            setViewportMargins(margins);
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        QTableView::paintEvent(event);
        seen_ = Seen { { horizontalScrollBar()->value(), verticalScrollBar()->value() },
            { horizontalHeader()->offset(), verticalHeader()->offset() } };
    }
    void commitData(QWidget* editor) override
    {
        {
            const QScopedValueRollback committing(committing_, true);
            QTableView::commitData(editor);
        }
        // A refused value: the editor's close that follows stays on the cell.
        if (GridDelegate::Refusal refusal = grid_.delegate_->TakeRefusal(); refusal.error)
            refusal_ = std::move(refusal);
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // After a refusal the cell keeps the focus and shows its field's
        // value; the refusal goes to the application's handler once the
        // editor is closed, so the view is left ready for the next edit.
        if (GridDelegate::Refusal refusal = std::exchange(refusal_, {}); refusal.error) {
            endEdit(editor, QAbstractItemDelegate::NoHint);
            // A click elsewhere has moved the current cell already.
            if (refusal.cell.isValid() && currentIndex() != refusal.cell)
                setCurrentIndex(refusal.cell);
            // The refused cell keeps the focus whatever a question or message
            // box did with it meanwhile (under a window manager the window
            // comes back to the front only after the editor is gone, and would
            // pass the focus on to its first control): the keys typed next
            // go to the cell. A click into another window keeps its focus.
            const QWidget* focused = QApplication::focusWidget();
            const bool clerkStays = focused == nullptr || sameWindow(*focused);
            if (clerkStays)
                setFocus();
            if (clerkStays && silent(refusal.error) && grid_.keepsTyping(refusal.cell)) {
                edit(refusal.cell);
                if (QWidget* reopened = indexWidget(refusal.cell))
                    grid_.delegate_->ShowInEditor(reopened, refusal.cell, refusal.value);
            }
            std::rethrow_exception(refusal.error);
        }
        // Enter ends an edit with SubmitModelCache (moving on with
        // EnterToTab), Tab with EditNextItem: both move on as the grid's own
        // keys do, past the last column to the next row.
        const bool tab = hint == QAbstractItemDelegate::EditNextItem;
        const bool enter = hint == QAbstractItemDelegate::SubmitModelCache && grid_.EnterToTab;
        endEdit(editor, tab ? QAbstractItemDelegate::NoHint : hint);
        if (tab || enter)
            grid_.nextColumn(tab);
    }

private:
    static bool silent(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    // Whether widget is in the grid's window: its child window of a
    // multi-document area, or else its top-level window.
    bool sameWindow(const QWidget& widget) const { return WindowFrameOf(widget) == WindowFrameOf(*this); }
    // A rule that rebuilt the columns while the cell's text was stored (a
    // line rule showing the column it filled) has had the view let go of the
    // editor already. Handed back, the view would refuse it as another
    // view's editor and stay in its editing state, so that no key typed
    // after opened a cell: the edit ends here instead.
    void endEdit(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
    {
        if (!GridDelegate::Released(editor)) {
            QTableView::closeEditor(editor, hint);
            return;
        }
        setState(NoState);
        // The keys typed next go to the grid, not to the editor on its way out.
        if (editor->hasFocus() || QApplication::focusWidget() == nullptr)
            setFocus();
    }

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        if (!scrollHeld_)
            QTableView::scrollTo(index, hint);
    }
    // Closes editor without writing what it holds.
    void dropEditor(QWidget* editor) { endEdit(editor, QAbstractItemDelegate::RevertModelCache); }
    // Writes the open editor of the current cell into its field and closes
    // it (a refusal propagates once it is closed); nothing while the editor
    // is being written already (a rule of the field posting the record).
    void commitCurrentEditor()
    {
        if (QWidget* editor = indexWidget(currentIndex()); editor != nullptr && !committing_) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        if (grid_.OnDblClick && state() != EditingState)
            grid_.OnDblClick();
    }

private:
    // Where the rows and columns were last drawn: the bars' values and the
    // pixels scrolled. The values alone do not say it when a grid scrolled
    // by whole rows stands at the end of its bar: its last row then ends at
    // the foot, the top row partly hidden, and once a line appended below
    // (as the grid is entered) raises the bar's maximum, the same value puts
    // the next row whole at the top, and the rows under the pointer shift
    // by what showed of the one above.
    struct Seen {
        QPoint values;
        QPoint offsets;
    };
    void showAsSeen()
    {
        if (!seen_)
            return;
        // A layout still due (the rows a line appended changed) would set
        // the offsets from the bars again as the press looks for its cell.
        executeDelayedItemsLayout();
        horizontalScrollBar()->setValue(seen_->values.x());
        verticalScrollBar()->setValue(seen_->values.y());
        takeOffset(*horizontalHeader(), seen_->offsets.x(), viewport()->width());
        takeOffset(*verticalHeader(), seen_->offsets.y(), viewport()->height());
    }
    void takeOffset(QHeaderView& header, int offset, int shown)
    {
        offset = std::clamp(offset, 0, std::max(0, header.length() - shown));
        if (header.offset() == offset)
            return;
        header.setOffset(offset);
        viewport()->update();
    }
    // The scrolls held meanwhile come to the current cell, wherever the
    // press left it.
    void releaseScroll()
    {
        if (!std::exchange(scrollHeld_, false))
            return;
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }

    TDBGrid& grid_;
    GridDelegate::Refusal refusal_;
    bool scrollHeld_ = false;
    std::optional<Seen> seen_;
    bool committing_ = false;
};

namespace {

// The vertical scroll of two grids' views kept equal while both show; a
// view shown or resized takes the other's. Equal scroll values show the same
// rows at the same height only while both views' rows start and stop at one
// height: the titles of both take the taller's height, and the view whose
// rows would reach lower (no horizontal scroll bar where the other has one,
// a panel taller than the grid beside it) keeps blank room below them. Else
// the two could not scroll equally far, and at the end of a long document a
// row of one would stand beside another line of the other.
class RowsInStep final : public QObject {
public:
    RowsInStep(QTableView& lines, QTableView& panel)
        : QObject(&panel)
        , lines_(&lines)
        , panel_(&panel)
    {
        for (QTableView* view : { &lines, &panel }) {
            QScrollBar* bar = view->verticalScrollBar();
            connect(bar, &QScrollBar::valueChanged, this, [this, view](int value) {
                if (bothShown())
                    otherOf(view)->verticalScrollBar()->setValue(value);
            });
            connect(bar, &QScrollBar::rangeChanged, this, [this, view] { takeRows(view); });
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
            view->horizontalHeader()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            levelRows();
            if (event->type() == QEvent::Show && qobject_cast<QTableView*>(watched) != nullptr)
                takeRows(static_cast<QTableView*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool bothShown() const { return lines_ && panel_ && lines_->isVisible() && panel_->isVisible(); }
    QTableView* otherOf(const QTableView* view) const { return view == panel_ ? lines_.data() : panel_.data(); }
    void takeRows(QTableView* view)
    {
        if (bothShown())
            view->verticalScrollBar()->setValue(otherOf(view)->verticalScrollBar()->value());
    }
    // Where view's rows would stop without the room it was given.
    static int rowsEnd(const QTableView& view)
    {
        const QWidget& rows = *view.viewport();
        return rows.mapToGlobal(QPoint(0, rows.height())).y() + view.property(rowsRoomProperty).toInt();
    }
    static void giveRoom(QTableView& view, int room)
    {
        if (view.property(rowsRoomProperty).toInt() == room)
            return;
        view.setProperty(rowsRoomProperty, room);
        QMetaObject::invokeMethod(&view, "updateGeometries");
    }
    void levelRows()
    {
        if (levelling_ || !lines_ || !panel_)
            return;
        const QScopedValueRollback levelling(levelling_, true);
        if (!bothShown()) {
            giveRoom(*lines_, 0);
            giveRoom(*panel_, 0);
            return;
        }
        QHeaderView* titles[] = { lines_->horizontalHeader(), panel_->horizontalHeader() };
        const int titleHeight = std::max(titles[0]->sizeHint().height(), titles[1]->sizeHint().height());
        for (QHeaderView* header : titles)
            if (header->minimumHeight() != titleHeight) {
                header->setMinimumHeight(titleHeight);
                QMetaObject::invokeMethod(header->parentWidget(), "updateGeometries");
            }
        const int end = std::min(rowsEnd(*lines_), rowsEnd(*panel_));
        giveRoom(*lines_, rowsEnd(*lines_) - end);
        giveRoom(*panel_, rowsEnd(*panel_) - end);
        takeRows(panel_);
    }

    QPointer<QTableView> lines_;
    QPointer<QTableView> panel_;
    bool levelling_ = false;
};

}

void KeepRowsInStep(TDBGrid& lines, TDBGrid& panel) { new RowsInStep(lines.View(), panel.View()); }

TDBGrid::TDBGrid(QWidget* parent)
    : QWidget(parent)
    , model_(std::make_unique<DataSetModel>())
{
    view_ = new GridView(*this, this);
    header_ = new GridHeader(view_);
    view_->setHorizontalHeader(header_);
    view_->setModel(model_.get());
    delegate_ = new GridDelegate(*model_, view_);
    view_->setItemDelegate(delegate_);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    view_->setAlternatingRowColors(true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setVerticalHeader(new RowIndicatorHeader(view_));
    footer_ = new GridFooter(header_, this);
    footer_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    // A post of the record (a window storing the line being typed) takes
    // what the open cell holds, as leaving the cell would.
    typing_.OnUpdateData = [this] { view_->commitCurrentEditor(); };

    model_->ShownRows = [this] {
        const int first = std::max(0, view_->rowAt(0));
        const int last = view_->rowAt(view_->viewport()->height() - 1);
        return std::pair { first, last >= 0 ? last : model_->rowCount() - 1 };
    };
    connect(model_.get(), &DataSetModel::currentRowChanged, this, &TDBGrid::followDataSet);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { rowEntered(current.row()); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { columnEntered(current.column()); });
    connect(header_, &QHeaderView::sectionResized, this, [this] { userChangedColumns(); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { userChangedColumns(); });
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!TitleButtons || logical < 0 || logical >= int(model_->Columns().size()))
            return;
        const QString field = model_->Columns()[std::size_t(logical)].fieldName;
        if (OnTitleButtonClick)
            OnTitleButtonClick(field);
        Q_EMIT titleButtonClicked(field);
    });
    connect(view_, &QWidget::customContextMenuRequested, this, &TDBGrid::showPopup);
    // The corner would select every row; here it is the indicator button.
    if (QAbstractButton* corner = IndicatorButton()) {
        corner->disconnect(view_);
        connect(corner, &QAbstractButton::clicked, this, [this] {
            if (OnIndicatorClick)
                OnIndicatorClick();
        });
    }
    applyRowHeight();
}

QAbstractButton* TDBGrid::IndicatorButton() const
{
    return view_->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

TDBGrid::~TDBGrid()
{
    // The view goes first: it still refers to the model while it dies.
    delete view_;
}

QTableView& TDBGrid::View() { return *view_; }

void TDBGrid::SetDataSource(TDataSource* source)
{
    model_->SetDataSource(source);
    typing_.SetDataSource(source);
    fieldOrder_.clear();
    if (UseTFields)
        RefreshColumns();
}

QSize TDBGrid::minimumSizeHint() const
{
    constexpr int rowsShown = 3;
    QSize size = QWidget::minimumSizeHint();
    size.rheight() += header_->sizeHint().height() + rowsShown * view_->verticalHeader()->defaultSectionSize();
    return size;
}

int TDBGrid::ColumnsWidth() const
{
    const QHeaderView* marks = view_->verticalHeader();
    const int marksWidth = marks->isHidden() ? 0 : std::max(marks->width(), marks->sizeHint().width());
    return header_->length() + marksWidth + 2 * view_->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_) + contentsMargins().left()
        + contentsMargins().right();
}

int TDBGrid::pixelsOf(int characters) const
{
    return characters * fontMetrics().horizontalAdvance(QLatin1Char('0')) + cellPadding;
}

int TDBGrid::charactersOf(int pixels) const
{
    const int advance = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    return std::max(1, (pixels - cellPadding + advance / 2) / advance);
}

int TDBGrid::sectionWidthOf(const GridColumn& column) const
{
    // A column is never narrower than its title: a caption cut at both ends
    // ("ategor") names nothing.
    int title = 0;
    for (const QString& line : column.title.split(QLatin1Char('\n')))
        title = std::max(title, header_->fontMetrics().horizontalAdvance(line));
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header_);
    int width = std::max(pixelsOf(column.width), title + margin + cellPadding);
    // Nor narrower than a code shown through its mask, literals and the
    // places of a right-justified key included: "03-30-1..." is no cost code.
    if (const TDataSet* dataSet = DataSet())
        if (const TField* field = dataSet->FindField(column.fieldName); field && !field->EditMask().isEmpty())
            width = std::max(width, pixelsOf(int(EditMask(field->EditMask()).Display(QString()).size())));
    return width;
}

std::vector<GridColumn> TDBGrid::Columns() const
{
    const std::vector<GridColumn>& logical = model_->Columns();
    std::vector<GridColumn> columns;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int index = header_->logicalIndex(visual);
        GridColumn column = logical[std::size_t(index)];
        // A column the user did not resize keeps the width it was given.
        const int shown = header_->sectionSize(index);
        if (shown != sectionWidthOf(column))
            column.width = charactersOf(shown);
        columns.push_back(column);
    }
    return columns;
}

void TDBGrid::SetColumns(std::vector<GridColumn> columns)
{
    applying_ = true;
    const QString current = SelectedField();
    model_->SetColumns(std::move(columns));
    // A reset model leaves the header's moves behind; the list is the order.
    for (int logical = 0; logical < header_->count(); ++logical)
        header_->moveSection(header_->visualIndex(logical), logical);
    applyColumns();
    applyControlTypes();
    applying_ = false;
    followDataSet(model_->CurrentRow());
    if (!current.isEmpty())
        SetSelectedField(current);
}

void TDBGrid::applyColumns()
{
    QStringList groups;
    QStringList titles;
    const std::vector<GridColumn>& columns = model_->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header_->resizeSection(int(i), sectionWidthOf(columns[i]));
        groups << columns[i].group;
        titles << columns[i].title;
    }
    header_->SetGroups(groups, titles);
}

void TDBGrid::RefreshColumns()
{
    const TDataSet* dataSet = DataSet();
    if (!dataSet)
        return;
    std::vector<GridColumn> columns;
    for (const QString& name : FieldOrder()) {
        const TField& field = dataSet->FieldByName(name);
        if (field.Visible())
            columns.push_back(
                { field.FieldName(), field.DisplayWidth(), field.DisplayLabel(), false, QString() });
    }
    SetColumns(std::move(columns));
}

QStringList TDBGrid::FieldOrder() const
{
    const TDataSet* dataSet = DataSet();
    if (!dataSet)
        return fieldOrder_;
    QStringList order;
    for (const QString& name : fieldOrder_)
        if (dataSet->FindField(name))
            order << dataSet->FindField(name)->FieldName();
    for (const QString& name : dataSet->FieldNames())
        if (!order.contains(name, Qt::CaseInsensitive))
            order << name;
    return order;
}

void TDBGrid::MoveField(const QString& fieldName, int position)
{
    QStringList order = FieldOrder();
    for (qsizetype from = 0; from < order.size(); ++from) {
        if (order[from].compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        const QString name = order.takeAt(from);
        order.insert(std::clamp<qsizetype>(position, 0, order.size()), name);
        fieldOrder_ = order;
        return;
    }
}

void TDBGrid::SetControlType(const QStringList& entries)
{
    controlTypes_ = entries;
    applyControlTypes();
}

void TDBGrid::applyControlTypes()
{
    model_->ClearCheckBoxColumns();
    for (const GridColumn& column : model_->Columns()) {
        model_->SetRichTextColumn(column.fieldName, false);
        delegate_->SetEditorKind(column.fieldName, CellEditorKind::Line);
    }
    for (const QString& entry : controlTypes_) {
        const QStringList parts = entry.split(QLatin1Char(';'));
        const QString field = parts.value(0);
        const QString kind = parts.value(1);
        if (kind.compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0) {
            model_->SetCheckBoxColumn(
                field, parts.value(2, QStringLiteral("True")), parts.value(3, QStringLiteral("False")));
        } else if (kind.compare(QLatin1String("RichEdit"), Qt::CaseInsensitive) == 0) {
            model_->SetRichTextColumn(field, true);
            delegate_->SetEditorKind(field, CellEditorKind::RichText);
        } else if (kind.compare(QLatin1String("CustomEdit"), Qt::CaseInsensitive) == 0) {
            // A plain column may still hold rich text stored while the
            // company used it: it shows and edits as its plain text.
            model_->SetRichTextColumn(field, true);
            delegate_->SetEditorKind(field, CellEditorKind::Memo);
        }
    }
}

void TDBGrid::SetPictureMask(const QString& fieldName, const QString& picture)
{
    delegate_->SetPicture(fieldName, picture);
}

void TDBGrid::KeepTypingAfterSilentRefusal(const QString& fieldName) { keptTyping_ << fieldName.toLower(); }

bool TDBGrid::keepsTyping(const QModelIndex& cell) const
{
    const TField* field = cell.isValid() ? model_->FieldOf(cell.column()) : nullptr;
    return field != nullptr && keptTyping_.contains(field->FieldName().toLower());
}

void TDBGrid::SetColumnEditor(const QString& fieldName, std::shared_ptr<GridColumnEditor> editor)
{
    delegate_->SetColumnEditor(fieldName, std::move(editor));
}

void TDBGrid::SetColumnPicture(const QString& fieldName, std::function<QIcon(const GridRow&)> picture)
{
    model_->SetPictureColumn(fieldName, std::move(picture));
}

void TDBGrid::SetCellColors(DataSetModel::CellColors colors)
{
    model_->OnCalcCellColors = std::move(colors);
    view_->viewport()->update();
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    model_->ReadOnly = readOnly;
    view_->viewport()->update();
}

void TDBGrid::SetRowSelect(bool rowSelect)
{
    rowSelect_ = rowSelect;
    view_->setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TDBGrid::SetMultiSelect(bool multiSelect)
{
    multiSelect_ = multiSelect;
    view_->setSelectionMode(
        multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (multiSelect)
        SetRowSelect(true);
}

void TDBGrid::SetTitleLines(int lines) { header_->SetTitleLines(lines); }

void TDBGrid::SetRowHeightPercent(int percent)
{
    rowHeightPercent_ = std::max(100, percent);
    applyRowHeight();
}

void TDBGrid::applyRowHeight()
{
    const int normal = fontMetrics().height() + 6;
    view_->verticalHeader()->setDefaultSectionSize(normal * rowHeightPercent_ / 100);
    view_->setWordWrap(rowHeightPercent_ > 100);
}

QString TDBGrid::SelectedField() const
{
    const int column = view_->currentIndex().column();
    const std::vector<GridColumn>& columns = model_->Columns();
    return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)].fieldName : QString();
}

void TDBGrid::SetSelectedField(const QString& fieldName)
{
    const int column = model_->ColumnOf(fieldName);
    if (column < 0)
        return;
    const int row = std::max(0, model_->CurrentRow());
    following_ = true;
    view_->setCurrentIndex(model_->index(row, column));
    following_ = false;
}

std::vector<TBookmark> TDBGrid::SelectedRows() const
{
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<TBookmark> bookmarks;
    for (const QModelIndex& index : rows)
        if (const GridRow* row = model_->Row(index.row()))
            bookmarks.push_back(row->Bookmark);
    return bookmarks;
}

void TDBGrid::ClearSelection() { view_->clearSelection(); }

void TDBGrid::SetShowFooter(bool show) { footer_->setVisible(show); }

void TDBGrid::SetColumnFooter(const QString& fieldName, const QString& text)
{
    const int column = model_->ColumnOf(fieldName);
    if (column >= 0)
        footer_->SetText(column, text);
}

QString TDBGrid::ColumnFooter(const QString& fieldName) const
{
    const int column = model_->ColumnOf(fieldName);
    return column >= 0 ? footer_->Text(column) : QString();
}

void TDBGrid::SetLayoutKey(const QString& registryPath, const QString& section)
{
    layoutKey_ = GridLayoutKey(registryPath, section);
}

bool TDBGrid::LoadLayout()
{
    if (layoutKey_.isEmpty())
        return false;
    std::optional<std::vector<GridColumn>> stored = LoadGridLayout(layoutKey_, Columns());
    if (!stored)
        return false;
    SetColumns(std::move(*stored));
    return true;
}

void TDBGrid::SaveLayout()
{
    if (layoutKey_.isEmpty())
        return;
    SaveGridLayout(layoutKey_, Columns(), FieldOrder());
}

void TDBGrid::userChangedColumns()
{
    if (applying_)
        return;
    SaveLayout();
}

GridExportTable TDBGrid::ExportTable() const
{
    GridExportTable table;
    table.title = window()->windowTitle();
    std::vector<int> logical;
    for (int visual = 0; visual < header_->count(); ++visual)
        if (!header_->isSectionHidden(header_->logicalIndex(visual)))
            logical.push_back(header_->logicalIndex(visual));
    for (const int column : logical)
        table.headers << model_->headerData(column, Qt::Horizontal)
                             .toString()
                             .replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList cells;
        for (const int column : logical) {
            const QModelIndex index = model_->index(row, column);
            const QVariant check = index.data(Qt::CheckStateRole);
            cells << (check.isValid()
                    ? (check.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False"))
                    : index.data().toString());
        }
        table.rows.push_back(cells);
    }
    if (view_->alternatingRowColors()) {
        table.rowColor = view_->palette().color(QPalette::Base);
        table.alternateRowColor = view_->palette().color(QPalette::AlternateBase);
    }
    return table;
}

TDBGrid* TDBGrid::PopupGridOf(const QMenu& menu)
{
    return qobject_cast<TDBGrid*>(menu.property(popupGridProperty).value<QObject*>());
}

void TDBGrid::showPopup(const QPoint& position)
{
    if (!popupMenu_)
        return;
    popupMenu_->setProperty(popupGridProperty, QVariant::fromValue<QObject*>(this));
    popupMenu_->popup(view_->viewport()->mapToGlobal(position));
}

void TDBGrid::followDataSet(int row)
{
    // Nothing is painted until the event loop runs again, so a burst of
    // moves in between (a rule walking the records) is followed once, when
    // it runs; the first few follow at once, as a single move always does.
    constexpr int followsAtOnce = 8;
    if (followsThisTurn_ >= followsAtOnce) {
        followPending_ = true;
        return;
    }
    if (followsThisTurn_++ == 0)
        QTimer::singleShot(0, this, [this] {
            followsThisTurn_ = 0;
            if (std::exchange(followPending_, false))
                showCurrentRow(model_->CurrentRow());
        });
    showCurrentRow(row);
}

void TDBGrid::showCurrentRow(int row)
{
    // The indicators of the rows left and entered.
    view_->verticalHeader()->viewport()->update();
    if (row < 0)
        return;
    const int column = std::max(0, view_->currentIndex().column());
    following_ = true;
    view_->setCurrentIndex(model_->index(row, column));
    view_->scrollTo(model_->index(row, column));
    following_ = false;
}

void TDBGrid::rowEntered(int row)
{
    if (following_ || applying_ || row < 0 || row == model_->CurrentRow())
        return;
    try {
        model_->MoveTo(row);
    } catch (...) {
        // The data set stayed where it was (a refused post, say): so does the grid.
        followDataSet(model_->CurrentRow());
        throw;
    }
}

void TDBGrid::columnEntered(int column)
{
    const std::vector<GridColumn>& columns = model_->Columns();
    const QString field
        = column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)].fieldName : QString();
    if (field.compare(enteredField_, Qt::CaseInsensitive) == 0)
        return;
    enteredField_ = field;
    if (OnColEnter && !field.isEmpty())
        OnColEnter(field);
}

QWidget* TDBGrid::DropDownCurrentCell()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !(model_->flags(current) & Qt::ItemIsEditable))
        return nullptr;
    QWidget* editor = view_->indexWidget(current);
    if (editor == nullptr) {
        view_->edit(current);
        editor = view_->indexWidget(current);
    }
    if (auto* list = qobject_cast<QComboBox*>(editor))
        list->showPopup();
    return editor;
}

QString TDBGrid::TakeCellText()
{
    QWidget* editor = view_->indexWidget(view_->currentIndex());
    if (editor == nullptr)
        return {};
    QString text;
    if (const auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else if (const auto* list = qobject_cast<QComboBox*>(editor))
        text = list->currentText();
    else if (const auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        text = memo->toPlainText();
    const bool focused = editor->hasFocus();
    view_->dropEditor(editor);
    if (focused)
        view_->setFocus();
    return text;
}

void TDBGrid::deleteRecord()
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || ReadOnly() || !AllowDelete || !dataSet->CanModify() || dataSet->IsEmpty())
        return;
    if (ConfirmDelete && !dialogs().confirmOkCancel(QStringLiteral("Delete record?")))
        return;
    dataSet->Delete();
}

bool TDBGrid::storeAndAppend()
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || ReadOnly() || !AllowInsert || !dataSet->CanModify())
        return false;
    // A new row nothing was typed into stays the new row.
    if (dataSet->State() == TDataSetState::dsInsert && !dataSet->Modified())
        return true;
    dataSet->CheckBrowseMode();
    dataSet->Append();
    return true;
}

void TDBGrid::startFirstRow(int column)
{
    TDataSet* dataSet = DataSet();
    if (!StartsFirstRow || !dataSet || model_->rowCount() != 0 || dataSet->State() != TDataSetState::dsBrowse
        || ReadOnly() || !AllowInsert || !dataSet->CanModify())
        return;
    dataSet->Append();
    // Typed with no cell chosen, the text goes into the first cell that takes it.
    for (int first = 0; column < 0 && first < model_->columnCount(); ++first)
        if (model_->flags(model_->index(0, first)) & Qt::ItemIsEditable)
            column = first;
    view_->setCurrentIndex(model_->index(0, std::max(0, column)));
}

void TDBGrid::nextColumn(bool tab)
{
    const QModelIndex current = view_->currentIndex();
    const int next = current.column() + 1;
    if (next < model_->columnCount())
        view_->setCurrentIndex(model_->index(current.row(), next));
    else if (current.row() + 1 < model_->rowCount())
        view_->setCurrentIndex(model_->index(current.row() + 1, 0));
    else if (storeAndAppend())
        view_->setCurrentIndex(model_->index(std::max(0, model_->CurrentRow()), 0));
    else if (tab)
        leave(true);
}

bool TDBGrid::leave(bool forward) { return focusNextPrevChild(forward); }

bool TDBGrid::handleKey(QKeyEvent* event)
{
    TDataSet* dataSet = DataSet();
    const int row = view_->currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!EnterToTab)
            return false;
        nextColumn(false);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab comes as Backtab, with or without its Shift.
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (held == Qt::ControlModifier || (held == Qt::NoModifier && TabLeaves))
            return leave(forward);
        if (held != Qt::NoModifier)
            return false;
        if (forward) {
            nextColumn(true);
            return true;
        }
        // Before the first cell Shift+Tab goes back to the control before
        // the grid; elsewhere the view moves to the cell before.
        const QModelIndex current = view_->currentIndex();
        return current.row() <= 0 && current.column() <= 0 && leave(false);
    }
    case Qt::Key_Down:
        // Down on the last row stores it and starts a new one.
        if (event->modifiers() != Qt::NoModifier || row != model_->rowCount() - 1 || !dataSet)
            return false;
        view_->commitCurrentEditor();
        storeAndAppend();
        return true;
    case Qt::Key_Insert:
        if (event->modifiers() != Qt::NoModifier || !dataSet || ReadOnly() || !AllowInsert
            || !dataSet->CanModify())
            return false;
        dataSet->Insert();
        return true;
    case Qt::Key_Delete:
        if (event->modifiers() != Qt::ControlModifier)
            return false;
        deleteRecord();
        return true;
    case Qt::Key_Escape:
        if (!dataSet || dataSet->State() == TDataSetState::dsBrowse)
            return false;
        dataSet->Cancel();
        return true;
    case Qt::Key_F4:
        // On a chosen cell of a list column F4 drops its list, as it does in an open editor.
        if (event->modifiers() != Qt::NoModifier || !delegate_->DropsDown(SelectedField()))
            return false;
        return DropDownCurrentCell() != nullptr;
    default:
        return false;
    }
}

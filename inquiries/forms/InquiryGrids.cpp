/*
 * Builds the shared parts of list windows: read-only grids with code colours and popup menus,
 * their starting columns, search by typing, a tool bar, and a split of tree and grids. A grid is
 * created first and then given its columns by LoadLayoutOr; ShowExtraWithJob works on the columns
 * already there, so it belongs after that. Widgets get a parent that deletes them, and the
 * callers' callbacks are copied into the signal handlers, while data sets are held by reference
 * and must outlive those handlers.
 */
#include "inquiries/forms/InquiryGrids.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>

#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "inquiries/InquiryColumns.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/ToolBar.h"

TDBGrid* NewInquiryGrid(QWidget* parent, TDataSource& source, const QString& section)
{
    auto* grid = new TDBGrid(parent);
    grid->SetDataSource(&source);
    grid->SetReadOnly(true);
    grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), section);
    return grid;
}

void SetCodeCellColors(TDBGrid& grid, bool withTaxGroup)
{
    // Taken once and copied into the callback, so a palette changed later does not reach these
    // cells until the colours are set again.
    const QColor base = grid.palette().color(QPalette::Base);
    grid.SetCellColors([withTaxGroup, base](const QString& field, const GridRow& row, QColor& text, QColor& background) {
        // Kept in lower case because the field name is lowered before the lookup.
        static const QStringList codes = { QStringLiteral("job"), QStringLiteral("equipment"),
            QStringLiteral("equipcostcode"), QStringLiteral("costcode"), QStringLiteral("glaccount") };
        const QString name = field.toLower();
        if (!codes.contains(name) && !(withTaxGroup && name == QLatin1String("taxgroup")))
            return;
        const QString value = row.Text(field).trimmed();
        // A blank code gets its background as text colour, so nothing shows in the cell; an
        // invalid background means none was set, and the grid's base colour stands in. ERROR must
        // match in case once trimmed.
        if (value.isEmpty())
            text = background.isValid() ? background : base;
        else if (value == QLatin1String("ERROR"))
            text = Qt::red;
    });
}

QMenu* InquiryPopup(TDBGrid& grid, const std::vector<std::pair<QString, std::function<void()>>>& items)
{
    auto* menu = new QMenu(&grid);
    for (const auto& [caption, action] : items)
        QObject::connect(menu->addAction(caption), &QAction::triggered, menu, [action] { guarded(action); });
    // Runs at each opening, when the caller's items are already in the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { guarded([menu] { AddGridPopupItems(*menu); }); });
    grid.SetPopupMenu(menu);
    return menu;
}

// The result tells the caller which columns the grid got: true for a stored layout, false for the
// default ones built from fields.
bool LoadLayoutOr(TDBGrid& grid, const TDataSet& table, const QStringList& fields)
{
    if (grid.LoadLayout())
        return true;
    grid.SetSelected(ColumnLines(table, fields));
    return false;
}

void ShowExtraWithJob(TDBGrid& grid, const TDataSet& table)
{
    const TField* extra = table.FindField(QStringLiteral("extra"));
    if (!ExtrasInUse || !JCPresent || extra == nullptr)
        return;
    std::vector<GridColumn> columns = grid.Columns();
    const auto shows = [&columns](const QString& name) {
        return std::find_if(columns.begin(), columns.end(),
            [&name](const GridColumn& column) { return column.fieldName.compare(name, Qt::CaseInsensitive) == 0; });
    };
    const auto job = shows(QStringLiteral("job"));
    // Without a job column there is no place for the new one, and a grid that already shows extra
    // keeps its own, so a second call adds nothing.
    if (job == columns.end() || shows(QStringLiteral("extra")) != columns.end())
        return;
    GridColumn column;
    column.fieldName = extra->FieldName();
    column.width = extra->DisplayWidth();
    column.title = extra->DisplayLabel();
    // Columns po, job, vendor become po, job, extra, vendor. The insert invalidates the job
    // iterator, so it must not be used afterwards.
    columns.insert(job + 1, std::move(column));
    grid.SetColumns(std::move(columns));
}

// Returns true only when type took the character. The editing and arrow keys reset the search yet
// return false, so the caller can let the grid handle them too.
bool FeedSearchKey(QEvent& event, const std::function<void()>& clear, const std::function<bool(QChar)>& type)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Up:
    case Qt::Key_Down:
        clear();
        return false;
    default:
        break;
    }
    // Shift passes, so capitals can be typed; Ctrl and Alt combinations are left to shortcuts.
    if (key.text().size() != 1 || !key.text()[0].isPrint() || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // If type throws, the assignment is never made and the key counts as not taken.
    bool taken = false;
    guarded([&] { taken = type(key.text()[0]); });
    return taken;
}

bool FeedTextSearchKey(QEvent& event, const std::function<void()>& clear, const std::function<void(QChar)>& type,
    const std::function<QString()>& text)
{
    // Taken means the search text changed: "AB" growing to "ABC" takes the key, while a refused
    // character leaves "AB" and returns false.
    return FeedSearchKey(event, clear, [&](QChar key) {
        const QString before = text();
        type(key);
        return text() != before;
    });
}

QToolBar* AddListToolBar(QWidget& window, QBoxLayout& layout, TDataSet& list, const std::function<void()>& search,
    const std::function<void()>& filter, int helpContext)
{
    auto* tools = new TToolBar(&window);
    const auto action = [&window, tools](const QString& text, const QString& hint, std::function<void()> step) {
        QAction* a = tools->addAction(text);
        a->setToolTip(hint);
        // With the window as context, the connection ends when the window is destroyed.
        QObject::connect(a, &QAction::triggered, &window, [step = std::move(step)] { guarded(step); });
    };
    action(QStringLiteral("Search"), QStringLiteral("Search for Record"), search);
    action(QStringLiteral("Filter"), QStringLiteral("Filter Records"), filter);
    action(QStringLiteral("First"), QStringLiteral("First"), [&list] { list.First(); });
    action(QStringLiteral("Prior"), QStringLiteral("Prior"), [&list] { list.Prior(); });
    action(QStringLiteral("Next"), QStringLiteral("Next"), [&list] { list.Next(); });
    action(QStringLiteral("Last"), QStringLiteral("Last"), [&list] { list.Last(); });
    action(QStringLiteral("Help"), QStringLiteral("Help"), [helpContext] { ShowHelpContext(helpContext); });
    layout.addWidget(tools);
    return tools;
}

KeyPreview* AddTreeAndGrids(
    QWidget& window, QBoxLayout& layout, QWidget* tree, QWidget* grids, const std::function<void()>& finish)
{
    auto* split = new QSplitter(Qt::Horizontal, &window);
    split->addWidget(tree);
    split->addWidget(grids);
    // Only the grids get a stretch factor, so extra width goes to them.
    split->setStretchFactor(1, 3);
    // These act as weights: a splitter of another width is shared about 30 to 70.
    split->setSizes({ 300, 700 });
    layout.addWidget(split, 1);
    auto* button = new QPushButton(QStringLiteral("Finish"), &window);
    QObject::connect(button, &QPushButton::clicked, &window, [finish] { guarded(finish); });
    layout.addWidget(button, 0, Qt::AlignRight);
    auto* keys = new KeyPreview(&window);
    keys->bind(Qt::Key_F3, [finish] { guarded(finish); }, KeyMoment::Release);
    return keys;
}

QList<QIcon> InquiryTreeImages()
{
    QStyle* style = QApplication::style();
    // Icons are known by position, 0 the closed folder to 6 the drive, so a new one belongs at the
    // end.
    return { style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_FileDialogDetailedView),
        style->standardIcon(QStyle::SP_DirOpenIcon), style->standardIcon(QStyle::SP_FileIcon),
        style->standardIcon(QStyle::SP_FileDialogContentsView), style->standardIcon(QStyle::SP_FileLinkIcon),
        style->standardIcon(QStyle::SP_DriveHDIcon) };
}

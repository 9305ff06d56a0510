/*
 * Puts a tool bar over a data-bound grid and turns buttons and keys into calls on whichever
 * dataset the source holds at that moment. The dataset is fetched afresh through dataSet() for
 * each click, so the source may be given another one between clicks, and a source without one
 * raises an exception. Closing is merely signalled.
 */
#include "data/forms/ListEditor.h"

#include <QAction>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/ToolBar.h"

TListEditor::TListEditor(TDataSource& source, int helpContext, QWidget* parent)
    : QWidget(parent)
    , Grid(new TDBGrid(this))
    , Tools(new TToolBar(this))
    , source_(source)
{
    setObjectName(QStringLiteral("ListEditor"));
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(&source_);
    Grid->EnterToTab = true;
    // Deleting is switched off in the grid itself, which leaves DeleteClick, with its own
    // question, as the panel's way to remove a row.
    Grid->ConfirmDelete = false;
    Grid->AllowDelete = false;
    const auto add = [this](const QString& text, const QString& hint, auto step) {
        QAction* action = Tools->addAction(text);
        action->setToolTip(hint);
        // The step is captured by value because it runs after this constructor has returned and
        // its local lambdas are gone.
        connect(action, &QAction::triggered, this, [step] { guarded(step); });
        return action;
    };
    CloseAction
        = add(QStringLiteral("Close"), QStringLiteral("Close Window"), [this] { Q_EMIT closeRequested(); });
    CloseAction->setShortcut(Qt::Key_F3);
    CloseAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AddAction = add(QStringLiteral("Add"), QStringLiteral("Add new entry"), [this] { AddClick(); });
    AddAction->setShortcut(Qt::Key_F11);
    AddAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FirstAction
        = add(QStringLiteral("First"), QStringLiteral("Go to the first entry"), [this] { MoveClick(-2); });
    PriorAction = add(QStringLiteral("Prior"), QStringLiteral("Previous entry"), [this] { MoveClick(-1); });
    NextAction = add(QStringLiteral("Next"), QStringLiteral("Next entry"), [this] { MoveClick(1); });
    LastAction = add(QStringLiteral("Last"), QStringLiteral("Last entry"), [this] { MoveClick(2); });
    DeleteAction = add(QStringLiteral("Delete"), QStringLiteral("Delete entry"), [this] { DeleteClick(); });
    HelpAction = add(QStringLiteral("Help"), QStringLiteral("What's this help"),
        [helpContext] { ShowHelpContext(helpContext); });
    // A shortcut with this context works while focus is in a widget that owns the action, or in
    // that widget's children. Owned by the tool bar alone, F3 and F11 would be dead while the grid
    // has focus, so the panel owns both actions as well.
    addAction(CloseAction);
    addAction(AddAction);
    Grid->View().installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tools);
    layout->addWidget(Grid, 1);
}

TDataSet& TListEditor::dataSet() const
{
    TDataSet* table = source_.DataSet();
    if (table == nullptr)
        throw Exception(QStringLiteral("The list is not open."));
    return *table;
}

void TListEditor::AddClick()
{
    TDataSet& table = dataSet();
    table.CheckBrowseMode();
    table.Append();
    Grid->setFocus();
}

void TListEditor::DeleteClick()
{
    TDataSet& table = dataSet();
    // The insert test comes before IsEmpty, so a new row is dropped whatever IsEmpty reports.
    // Answering no leaves the row in insert state with its typing intact.
    if (table.State() == TDataSetState::dsInsert) {
        if (!AskBeforeDroppingNew || DeleteQuestion.isEmpty()
            || dialogs().confirmYesNo(DeleteQuestion, MessageKind::Warning))
            table.Cancel();
        return;
    }
    if (table.IsEmpty())
        return;
    if (!DeleteQuestion.isEmpty() && !dialogs().confirmYesNo(DeleteQuestion, MessageKind::Warning))
        return;
    table.Delete();
}

void TListEditor::MoveClick(int step)
{
    TDataSet& table = dataSet();
    // Just the exact values -2 and 2 jump to an end; other steps are relative, so 3 would move
    // three rows forward.
    if (step == -2)
        table.First();
    else if (step == 2)
        table.Last();
    else
        table.MoveBy(step);
}

bool TListEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const auto found = ColumnHelp.find(Grid->SelectedField());
        const int topic = found != ColumnHelp.end() ? found->second : DefaultColumnHelp;
        // Topic 0 means no help: the key then goes on to the grid's view. A field missing from
        // ColumnHelp while DefaultColumnHelp is 0 takes that path.
        if (topic != 0) {
            guarded([topic] { ShowHelpContext(topic); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

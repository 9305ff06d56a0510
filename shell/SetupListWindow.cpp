/*
 * Shows one table in a list editor as a child window. The constructor only names the table, so a
 * subclass can attach its handlers before it calls Open; on close, the overridable Closing settles
 * a pending row first.
 */
#include "shell/SetupListWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "data/forms/ListEditor.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/MdiWindows.h"

TSetupListWindow::TSetupListWindow(
    TtbDatabase& database, const QString& tableName, const QString& caption, int helpContext, QWidget* parent)
    : QWidget(parent)
    , Table(&database)
    , Editor(new TListEditor(DSTable, helpContext, this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    Table.SetTableName(tableName);
    connect(Editor, &TListEditor::closeRequested, this, [this] { CloseMdiChild(*this); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);
    resize(520, 320);
}

TSetupListWindow::~TSetupListWindow() = default;

void TSetupListWindow::Open() { Table.Open(); }

void TSetupListWindow::Closing()
{
    if (Table.State() == TDataSetState::dsEdit || Table.State() == TDataSetState::dsInsert)
        Table.Cancel();
}

void TSetupListWindow::closeEvent(QCloseEvent* event)
{
    try {
        Closing();
    } catch (...) {
        // A refusal thrown by Closing must not escape a Qt event handler. Ignoring the event also
        // keeps WA_DeleteOnClose from destroying the window while its row is still pending.
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    event->accept();
}

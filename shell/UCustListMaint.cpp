/*
 * Edits one of the four custom lists in a grid bound to its table. A small lookup table turns the
 * list name into the table, the value column, its caption and the help topic, and the constructor
 * opens the table and connects grid and navigator through one data source. Closing first settles a
 * row still being edited, and a refused row keeps the dialog open.
 */
#include "shell/UCustListMaint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "shell/SetupTableRules.h"

namespace {

struct ListColumns {
    const char* list;
    const char* field;
    const char* caption;
    int help;
};

const ListColumns lists[] = {
    { "poduser1", "userfield1", "PO Detail User Field 1", 353 },
    { "poduser2", "userfield2", "PO Detail User Field 2", 353 },
    { "recuser1", "recuser1", "PO Receipt User Field 1", 352 },
    { "recuser2", "recuser2", "PO Receipt User Field 2", 352 },
};

// Ignores case, and callers go on with the spelling in the lookup table, not the one passed in. An
// unknown name throws, so the constructor fails before any table is opened.
const ListColumns& columnsOf(const QString& list)
{
    for (const ListColumns& columns : lists)
        if (list.compare(QLatin1String(columns.list), Qt::CaseInsensitive) == 0)
            return columns;
    throw Exception(QStringLiteral("There is no custom list ") + list);
}

}

TCustListMaint::TCustListMaint(TtbDatabase& database, const QString& list, QWidget* parent)
    : QDialog(parent)
    , List(&database)
    , Grid(new TDBGrid(this))
    , Navigator(new TDBNavigator(this))
{
    const ListColumns& columns = columnsOf(list);
    setObjectName(QStringLiteral("CustListMaint"));
    setWindowTitle(QStringLiteral("Custom List Maintenance"));
    gridHelp_ = columns.help;
    List.SetTableName(QLatin1String(columns.list));
    // Attached before Open, so the rules are in place before the user can edit a row.
    AttachCustomListRules(List);
    List.Open();
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(&DSList);
    // Each entry joins field, a number and caption with tabs; for poduser1 the first is
    // "userfield1", 13, "PO Detail User Field 1".
    Grid->SetSelected(
        { QLatin1String(columns.field) + QStringLiteral("\t13\t") + QLatin1String(columns.caption),
            QStringLiteral("description\t35\tDescription") });
    Grid->View().installEventFilter(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->SetDataSource(&DSList);
    // There is no button for posting a row, so a row still in edit when the user finishes is dealt
    // with in done.
    Navigator->SetVisibleButtons(TNavigateBtn::nbInsert | TNavigateBtn::nbFirst | TNavigateBtn::nbPrior
        | TNavigateBtn::nbNext | TNavigateBtn::nbLast | TNavigateBtn::nbDelete);
    auto* finish = new QPushButton(QStringLiteral("Finish"), this);
    finish->setObjectName(QStringLiteral("Finish"));
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    connect(help, &QPushButton::clicked, this, [] { guarded([] { ShowHelpContext(354); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Navigator);
    buttons->addStretch();
    buttons->addWidget(finish);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Grid, 1);
    resize(480, 320);
}

// accept, reject and the window's close button all end up here, so the check cannot be bypassed by
// pressing Escape. Returning without QDialog::done keeps the modal loop running.
void TCustListMaint::done(int result)
{
    // A row the list refuses keeps the dialog open with its message.
    try {
        List.CheckBrowseMode();
    } catch (...) {
        handleApplicationException(std::current_exception());
        return;
    }
    QDialog::done(result);
}

bool TCustListMaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        guarded([this] { ShowHelpContext(gridHelp_); });
        // Consumes F1, so that the grid's own topic is the only one shown for this key press.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

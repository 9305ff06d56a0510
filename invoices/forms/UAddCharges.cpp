/*
 * Builds a window with a toolbar over one editable grid of add-on charge codes. The constructor
 * opens the host's lists where those modules exist, then the codes, and after that sets up the
 * grid, the commands and the keys. The rows live in data_: the grid is bound to its data source
 * and the toolbar moves through or changes the same table, so both act on one current row. Closing
 * asks data_ for leave first, and the destructor stores the window's placement.
 */
#include "invoices/forms/UAddCharges.h"

#include <QAction>
#include <QCloseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

// QZDM must exist before this window is made, because it is used here without a test. The ledger
// and job cost modules may be null; their columns then offer an empty list.
TAddCharges::TAddCharges(QWidget* parent)
    : QWidget(parent)
    , data_(QZDM->KQDATA)
{
    setObjectName(QStringLiteral("AddCharges"));
    setWindowTitle(QStringLiteral("Addon Setup"));
    // The window deletes itself once a close is accepted, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", 916);
    if (KQGLDM != nullptr)
        openIfClosed(KQGLDM->GLACCOUNTS);
    if (KQJCDM != nullptr)
        openIfClosed(KQJCDM->STDCOSTCODES);
    data_.Open();
    TtbTable& codes = data_.Codes;
    codes.FieldByName(QStringLiteral("costcode")).SetEditMask(CodeMasks.CostCodeEditMask);
    codes.FieldByName(QStringLiteral("account")).SetEditMask(CodeMasks.GLAccountEditMask);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    layout->addWidget(tools);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&data_.dsCodes);
    // A width that is not positive is replaced by 12: a glAccount width of 0 gives a 12 wide
    // column, while 15 is taken as it is.
    const int accountWidth
        = CodeMasks.CodeDisplayWidth.glAccount > 0 ? CodeMasks.CodeDisplayWidth.glAccount : 12;
    const int costCodeWidth
        = CodeMasks.CodeDisplayWidth.costCode > 0 ? CodeMasks.CodeDisplayWidth.costCode : 12;
    Grid->SetSelected({ QStringLiteral("code\t8\tCode"), QStringLiteral("description\t20\tDescription"),
        QStringLiteral("account\t%1\tAccount").arg(accountWidth),
        QStringLiteral("costcode\t%1\t%2").arg(costCodeWidth).arg(CostCodeTerm) });
    // Hands the editor back as well as attaching it, so that the account column can be adjusted
    // further below.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
        Grid->SetColumnEditor(QLatin1String(field), editor);
        return editor;
    };
    TypeRightJustified(*list("account",
                           [] {
                               return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE")
                                                        : ListChoices();
                           }),
        CodeMasks.GLAccountLength, GLAccountKeyWidth, false);
    list("costcode", [] {
        return KQJCDM != nullptr ? TableChoices(KQJCDM->STDCOSTCODES, "SPHASE", "SPDESC") : ListChoices();
    });
    // A blank account or cost code would still show the fixed characters of its edit mask, so its
    // text is made transparent. The red background is for a cell of any column whose value is
    // exactly ERROR.
    Grid->SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor& background) {
        const QString value = row.Value(field).toString();
        if ((field == QLatin1String("account") || field == QLatin1String("costcode"))
            && value.trimmed().isEmpty())
            text = Qt::transparent;
        if (value == QLatin1String("ERROR"))
            background = Qt::red;
    });
    layout->addWidget(Grid, 1);

    // The step is copied into the connection, because it runs long after this lambda has returned.
    // The action is returned so that Close and Add can be given their shortcuts.
    const auto action = [this, tools](const QString& hint, const QString& text, auto step) {
        QAction* a = tools->addAction(text);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("Close Window"), QStringLiteral("Close"), [this] {
        CloseMdiChild(*this);
    })->setShortcut(Qt::Key_F3);
    action(QStringLiteral("Add new record"), QStringLiteral("Add"), [this] {
        data_.AddNew();
    })->setShortcut(Qt::Key_F11);
    action(QStringLiteral("Go to the first line"), QStringLiteral("First"), [this] { data_.Codes.First(); });
    action(QStringLiteral("Previous line"), QStringLiteral("Prior"), [this] { data_.Codes.Prior(); });
    action(QStringLiteral("Next line"), QStringLiteral("Next"), [this] { data_.Codes.Next(); });
    action(QStringLiteral("Last line"), QStringLiteral("Last"), [this] { data_.Codes.Last(); });
    action(QStringLiteral("Delete line"), QStringLiteral("Delete"), [this] { data_.DeleteLine(); });
    action(QStringLiteral("Help"), QStringLiteral("Help"), [] { ShowHelpContext(1621); });
    auto* dropDown = new QAction(this);
    dropDown->setShortcut(Qt::Key_F4);
    // Limits F4 to focus inside this window, so another open window can give the key its own
    // meaning.
    dropDown->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(dropDown, &QAction::triggered, this, [this] {
        const QString field = Grid->SelectedField();
        if (field == QLatin1String("account") || field == QLatin1String("costcode"))
            guarded([this] { Grid->DropDownCurrentCell(); });
    });
    addAction(dropDown);
    // F1 in the grid: the topic of the current column.
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F1, [this] {
        const std::pair<const char*, int> topics[]
            = { { "code", 1623 }, { "description", 1624 }, { "account", 1625 }, { "costcode", 1626 } };
        // The window's own topic, 916, stands unless the selected column is in the table; on
        // account it gives way to 1625.
        int topic = property("helpContext").toInt();
        for (const auto& [field, context] : topics)
            if (Grid->SelectedField() == QLatin1String(field))
                topic = context;
        ShowHelpContext(topic);
    });
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
}

TAddCharges::~TAddCharges()
{
    // An exception leaving a destructor would end the program, so the saving runs inside guarded.
    guarded([this] { SaveFormPlacement(*this); });
}

void TAddCharges::closeEvent(QCloseEvent* event)
{
    // Starts as false, so a CloseDown that fails before giving an answer counts as a refusal and
    // the window stays open.
    bool mayClose = false;
    guarded([&] { mayClose = data_.CloseDown(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

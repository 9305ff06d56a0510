/*
 * Manages the entries of the reports menu for one module at a time. The main dialog reads the rows
 * of the chosen module into rows_ and shows them in a grid; adding, changing, deleting and
 * arranging each work on the database and are followed by a fresh read. The two row dialogs hold
 * their changes in memory until OK. A further dialog edits the data sources used by the report
 * designs and needs the optional data module. When the manager closes, it calls back so that the
 * menus can be rebuilt.
 */
#include "shell/UCustomReports.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"

using namespace reportregistry;

namespace {

constexpr int managerHelp = 900;
constexpr int arrangeHelp = 908;

// Push buttons in a dialog are auto-default unless told otherwise, and Enter would press one of
// them. Turning this off keeps Enter in the grid or list from starting, say, a new report.
QPushButton* button(const QString& caption, QWidget* parent, QLayout* layout)
{
    auto* created = new QPushButton(caption, parent);
    created->setAutoDefault(false);
    layout->addWidget(created);
    return created;
}

}

TCustomReports::TCustomReports(
    TtbDatabase& workstation, TQZDM* data, std::function<void()> menusChanged, QWidget* parent)
    : QDialog(parent)
    , workstation_(workstation)
    , data_(data)
    , menusChanged_(std::move(menusChanged))
{
    setWindowTitle(QStringLiteral("Reports Manager"));
    auto* layout = new QVBoxLayout(this);
    auto* moduleRow = new QHBoxLayout;
    moduleRow->addWidget(new QLabel(QStringLiteral("Module"), this));
    ModuleList = new QComboBox(this);
    ModuleList->addItems({ QStringLiteral("Purchase Orders"), QStringLiteral("Inventory") });
    // Preselects the module from ModeKey. The signal is connected further down, so this does not
    // trigger a Reload; the constructor calls it once at the end.
    ModuleList->setCurrentIndex(ModeKey.compare(QLatin1String("orders"), Qt::CaseInsensitive) == 0 ? 0 : 1);
    moduleRow->addWidget(ModuleList, 1);
    layout->addLayout(moduleRow);
    Grid = new QTableWidget(0, 2, this);
    Grid->setHorizontalHeaderLabels({ QStringLiteral("Report Name"), QStringLiteral("MenuGroup") });
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 300);
    layout->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    NewBtn = button(QStringLiteral("&New"), this, buttons);
    ChangeBtn = button(QStringLiteral("C&hange"), this, buttons);
    DeleteBtn = button(QStringLiteral("&Delete"), this, buttons);
    ArrangeBtn = button(QStringLiteral("&Arrange"), this, buttons);
    AdvancedBtn = button(QStringLiteral("Advanced"), this, buttons);
    QPushButton* help = button(QStringLiteral("Help"), this, buttons);
    QPushButton* whatsThis = button(QStringLiteral("?"), this, buttons);
    whatsThis->setToolTip(QStringLiteral("What's this?"));
    QPushButton* close = button(QStringLiteral("&Close"), this, buttons);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(ModuleList, &QComboBox::currentIndexChanged, this, &TCustomReports::Reload);
    connect(NewBtn, &QPushButton::clicked, this, &TCustomReports::NewClick);
    connect(ChangeBtn, &QPushButton::clicked, this, &TCustomReports::ChangeClick);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TCustomReports::ChangeClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TCustomReports::DeleteClick);
    connect(ArrangeBtn, &QPushButton::clicked, this, &TCustomReports::ArrangeClick);
    connect(AdvancedBtn, &QPushButton::clicked, this, &TCustomReports::AdvancedClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(managerHelp); });
    connect(whatsThis, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // F3 closes the manager like the Close button, and so also runs done.
    new QShortcut(QKeySequence(Qt::Key_F3), this, this, &QDialog::accept);
    // data_ may be null; the dialog behind this button takes it by reference.
    AdvancedBtn->setEnabled(data_ != nullptr);
    Reload();
}

// The order of the two combo entries matters: index 0 is purchasing, and any other index counts as
// inventory.
int TCustomReports::ShownType() const
{
    return ModuleList->currentIndex() == 0 ? purchasingReports : inventoryReports;
}

// Reads the rows again and keeps grid row n and rows_[n] in step, which the change and delete
// handlers rely on when they use the grid's current row as an index.
void TCustomReports::Reload()
{
    const int current = Grid->currentRow();
    rows_ = ReportMenuRows(workstation_, ShownType());
    Grid->setRowCount(static_cast<int>(rows_.size()));
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        Grid->setItem(index, 0, new QTableWidgetItem(rows_[index].title));
        Grid->setItem(index, 1, new QTableWidgetItem(rows_[index].group));
    }
    // Keeps the selection near its old place: after deleting the last of 5 rows, index 4 is
    // clamped to 3, and with no current row, -1 becomes 0. An empty list is skipped because
    // std::clamp is undefined when the upper bound, here -1, lies below the lower.
    if (!rows_.empty())
        Grid->setCurrentCell(std::clamp(current, 0, static_cast<int>(rows_.size()) - 1), 0);
}

// Takes the row by value, so the dialog works on its own copy and rows_ stays unchanged until
// Reload. The menu groups on offer come from the rows currently shown. Reload also runs after a
// cancel, which just reads the same module again.
void TCustomReports::EditRow(ReportMenuRow row, bool adding)
{
    Grid->setEnabled(false);
    TNewReportRecord dialog(workstation_, std::move(row), adding, MenuGroupsOf(rows_), this);
    dialog.exec();
    Grid->setEnabled(true);
    Reload();
}

void TCustomReports::NewClick()
{
    // Only the type is set; the title, group and file name come from the dialog.
    ReportMenuRow row;
    row.type = ShownType();
    EditRow(row, true);
}

void TCustomReports::ChangeClick()
{
    // currentRow is -1 when nothing is selected, for instance in an empty list; the test also
    // keeps the index inside rows_.
    const int current = Grid->currentRow();
    if (current < 0 || current >= static_cast<int>(rows_.size()))
        return;
    EditRow(rows_[current], false);
}

void TCustomReports::DeleteClick()
{
    const int current = Grid->currentRow();
    if (current < 0 || current >= static_cast<int>(rows_.size()))
        return;
    if (!dialogs().confirmOkCancel(QStringLiteral("Delete this Reference ?")))
        return;
    // Deletes by the key of the row, not by its position in the grid.
    DeleteReportMenuRow(workstation_, rows_[current].key);
    Reload();
}

void TCustomReports::ArrangeClick()
{
    TArrangeCustomReport dialog(workstation_, ShownType(), this);
    dialog.exec();
    Reload();
}

void TCustomReports::AdvancedClick()
{
    // Repeats the condition that disables the button, since the next step dereferences data_.
    if (data_ == nullptr)
        return;
    TKorrindaleDSN dialog(*data_, this);
    dialog.exec();
}

// Runs for each way of closing the dialog, so the callback comes even if nothing was changed. The
// dialog is finished first, and an empty callback is allowed.
void TCustomReports::done(int result)
{
    QDialog::done(result);
    if (menusChanged_)
        menusChanged_();
}

// adding decides only the window title. It is not kept, so storing a new row and storing a changed
// one take the same path, with whatever key the row brought along.
TNewReportRecord::TNewReportRecord(
    TtbDatabase& workstation, ReportMenuRow row, bool adding, const QStringList& groups, QWidget* parent)
    : QDialog(parent)
    , workstation_(workstation)
    , row_(std::move(row))
{
    setWindowTitle(adding ? QStringLiteral("Add New Report") : QStringLiteral("Change Report Details"));
    // Reads row_, not row: the parameter has been moved from in the initializer list.
    ReportName = new QLineEdit(row_.title, this);
    MenuGroup = new QComboBox(this);
    MenuGroup->setEditable(true);
    MenuGroup->addItems(groups);
    // Has to come after addItems, which selects the first group in a box that was empty. For a new
    // row this puts back the empty text, so no group is suggested by accident.
    MenuGroup->setCurrentText(row_.group);
    FileName = new QLineEdit(row_.fileName, this);
    ListBtn = new QPushButton(QStringLiteral("&List..."), this);
    ListBtn->setAutoDefault(false);
    // Enabled by eventFilter while the file name has the focus.
    ListBtn->setEnabled(false);
    // Without NoFocus, a click would take the focus from FileName, and the resulting FocusOut
    // would disable the button before the click took effect.
    ListBtn->setFocusPolicy(Qt::NoFocus);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FileName, 1);
    fileRow->addWidget(ListBtn);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Report Name"), ReportName);
    form->addRow(QStringLiteral("Menu Group"), MenuGroup);
    form->addRow(QStringLiteral("File Name"), fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    FileName->installEventFilter(this);
    MenuGroup->installEventFilter(this);
    connect(ListBtn, &QPushButton::clicked, this, &TNewReportRecord::ListClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &TNewReportRecord::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TNewReportRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FileName && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ListBtn->setEnabled(event->type() == QEvent::FocusIn);
    // F4 opens the file choice on the file name and the drop-down on the menu group. The else
    // branch can assume MenuGroup because the filter is installed on these two alone. The key goes
    // no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        if (watched == FileName)
            ListClick();
        else
            MenuGroup->showPopup();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNewReportRecord::ListClick()
{
    FileRequest request;
    request.startFolder = ReportFolder;
    request.filter = QStringLiteral("Crystal Reports (*.crs)|*.crs;*.rpt");
    const std::optional<QString> chosen = dialogs().chooseOpenFile(request);
    if (!chosen)
        return;
    // Only the bare name is kept: "reports/Sales.rpt" becomes "Sales.rpt". That name ends in .rpt,
    // whatever its case, so the user has to confirm it; a .crs file is taken without a question.
    const QString name = QFileInfo(*chosen).fileName();
    if (name.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive)
        && !dialogs().confirmOkCancel(
            QStringLiteral(
                "Crystal reports and Korrindale's Report Designer use a similar naming convention.\r")
                + QStringLiteral("The design ") + name
                + QStringLiteral(" you have chosen could be a crystal design or it may\r")
                + QStringLiteral("be a Report Designer design.  This application can not run Korrindale's "
                                 "Report Designs.\r")
                + QStringLiteral("If you are sure that the design is a Crystal Design then select Ok "
                                 "otherwise please cancel."),
            MessageKind::Warning))
        return;
    FileName->setText(name);
}

void TNewReportRecord::OkClick()
{
    // Works on a copy, so that a refused entry leaves row_ as it was, while the type and key the
    // user does not see are carried along. The file name is trimmed before the check; title and
    // group are passed as typed.
    ReportMenuRow row = row_;
    row.title = ReportName->text();
    row.group = MenuGroup->currentText();
    row.fileName = FileName->text().trimmed();
    const QString refusal = ReportRowRefusal(row);
    if (!refusal.isEmpty()) {
        // Returning without accept keeps the dialog open with the user's input for correction.
        dialogs().showMessage(refusal);
        return;
    }
    StoreReportMenuRow(workstation_, row);
    accept();
}

TArrangeCustomReport::TArrangeCustomReport(TtbDatabase& workstation, int type, QWidget* parent)
    : QDialog(parent)
    , workstation_(workstation)
    , type_(type)
    , rows_(ReportMenuRows(workstation, type))
{
    setWindowTitle(QStringLiteral("Arrange Reports Menu"));
    List = new QListWidget(this);
    // Item n of the list shows rows_[n]; Move has to change both together, as OkClick stores rows_
    // and not the list.
    for (const ReportMenuRow& row : rows_)
        List->addItem(row.group + QStringLiteral(" - ") + row.title + QStringLiteral(" - ") + row.fileName);
    if (!rows_.empty())
        List->setCurrentRow(0);
    auto* buttons = new QHBoxLayout;
    QPushButton* up = button(QStringLiteral("Move &up"), this, buttons);
    QPushButton* down = button(QStringLiteral("Move &down"), this, buttons);
    QPushButton* help = button(QStringLiteral("&Help"), this, buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    resize(520, 380);
    connect(up, &QPushButton::clicked, this, &TArrangeCustomReport::MoveUp);
    connect(down, &QPushButton::clicked, this, &TArrangeCustomReport::MoveDown);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(arrangeHelp); });
    connect(box, &QDialogButtonBox::accepted, this, &TArrangeCustomReport::OkClick);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // F3 stores the new order here like the OK button, while in the manager it merely closes.
    new QShortcut(QKeySequence(Qt::Key_F3), this, this, &TArrangeCustomReport::OkClick);
}

// Moves the current row by one place and does nothing at either end or without a selection.
// Swapping in rows_ matches taking out and inserting in the list only for neighbours, so by must
// be 1 or -1.
void TArrangeCustomReport::Move(int by)
{
    const int from = List->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= List->count())
        return;
    // takeItem runs before insertItem, so the target index applies to the shortened list. Moving
    // row 1 down in A, B, C takes out B, leaving A, C, and inserting at 2 gives A, C, B.
    List->insertItem(to, List->takeItem(from));
    std::swap(rows_[from], rows_[to]);
    // Taking the item out shifted the current row; setting it again lets the user press the button
    // repeatedly for the same report.
    List->setCurrentRow(to);
}

void TArrangeCustomReport::MoveUp() { Move(-1); }

void TArrangeCustomReport::MoveDown() { Move(1); }

void TArrangeCustomReport::OkClick()
{
    // The whole order is written in one call. Until then the moves exist only in this dialog, so
    // Cancel discards them.
    ArrangeReportMenu(workstation_, type_, rows_);
    accept();
}

TKorrindaleDSN::TKorrindaleDSN(TQZDM& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setWindowTitle(QStringLiteral("Accounting DSN"));
    const ReportSources sources = ReadReportSources(data_);
    // Read once and used for both combo boxes below.
    const QStringList iniFiles = OdbcIniFiles();
    KQDSN = new QComboBox(this);
    KQDSN->setEditable(true);
    KQDSN->addItems(OdbcDataSources(iniFiles, { QStringLiteral("kqsimba.dll") }));
    // The box is editable, so a stored name that is not among the listed sources is still shown
    // and survives OK.
    KQDSN->setCurrentText(sources.accountDsn);
    RXDSN = new QComboBox(this);
    RXDSN->setEditable(true);
    // Accepts the driver of the first box and one more, so each source offered there is offered
    // here too.
    RXDSN->addItems(
        OdbcDataSources(iniFiles, { QStringLiteral("kqsimba.dll"), QStringLiteral("kqrxsimb.dll") }));
    RXDSN->setCurrentText(sources.estimateDsn);
    RXPAth = new QLineEdit(sources.estimateFolder, this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setAutoDefault(false);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(RXPAth, 1);
    pathRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Accounting DSN to use with Report Designs"), KQDSN);
    form->addRow(QStringLiteral("Estimating DSN to use with Report Designs"), RXDSN);
    form->addRow(QStringLiteral("Default path to Estimates"), pathRow);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    connect(browse, &QPushButton::clicked, this, &TKorrindaleDSN::BrowseClick);
    connect(box, &QDialogButtonBox::accepted, this, &TKorrindaleDSN::OkClick);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TKorrindaleDSN::BrowseClick()
{
    FileRequest request;
    request.startFolder = RXPAth->text();
    request.filter = QStringLiteral("RXE (*.RXE)|*.RXE");
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        RXPAth->setText(*chosen);
}

void TKorrindaleDSN::OkClick()
{
    // The order counts: accounting source, estimating source, then the path to the estimates. The
    // texts are handed over as they stand, without trimming or a check here.
    StoreReportSources(data_, { KQDSN->currentText(), RXDSN->currentText(), RXPAth->text() });
    accept();
}

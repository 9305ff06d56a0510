// The program's own registration of its windows on the sample company:
// every name a path of the program opens by is registered and opens its
// window: the menus' and the tool bar's commands, the import-only start's two
// order imports, and the buttons of windows that open another registered
// window (About's user information, the settings editor's locations, the
// item classes of the item master and of the quick-add item, the item master
// on an order line's item). The dialogs windows open in turn that no menu
// names open too (units of measure and the item-list spreadsheet from the
// item master, the auto-import offer of a send); F1 in a window opens the
// help page of its walk-through.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include "app/ProgramWindows.h"
#include "data/FolderSettings.h"
#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/forms/UAddIVItem.h"
#include "hostexchange/forms/USendFrame.h"
#include "inquiries/forms/OrderImportControls.h"
#include "inventory/forms/UICArchive.h"
#include "inventory/forms/UItemMaster.h"
#include "orders/forms/UPOEntry.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/HelpPages.h"
#include "shell/HelpTopics.h"
#include "maintenance/UBackup.h"
#include "shell/MenuCatalogue.h"
#include "shell/ProgramEntry.h"
#include "shell/StartupHandOffs.h"
#include "shell/TaskWindows.h"
#include "shell/ToolbarCommands.h"
#include "shell/UAbout.h"
#include "shell/UControl.h"
#include "shell/UMain.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/GroupedFigures.h"
#include "tests/support/TestSupport.h"

namespace {

void collectWindows(const std::vector<MenuCommand>& commands, QStringList& classes)
{
    for (const MenuCommand& command : commands) {
        collectWindows(command.submenu, classes);
        if (!command.window.isEmpty() && !classes.contains(command.window))
            classes << command.window;
    }
}

QStringList catalogueWindowClasses()
{
    QStringList classes;
    for (const MenuDefinition& menu : MainMenuCatalogue())
        collectWindows(menu.commands, classes);
    return classes;
}

// Accepts every modal dialog that opens while it lives (a window's own
// selection before it opens, a dialog under test), closes every other modal
// window, and names its class.
class ModalDialogs final {
public:
    ModalDialogs()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            seen_ << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                if (inspect_)
                    inspect_(*dialog);
                dialog->accept();
            } else {
                modal->close();
            }
        });
        timer_.start();
    }
    QStringList seen_;
    std::function<void(QDialog&)> inspect_;

private:
    QTimer timer_;
};

class ProgramWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterProgramWindows();
        area.show();
    }
    void TearDown() override
    {
        for (const QString& windowClass : catalogueWindowClasses())
            RegisterTaskWindow(windowClass, {});
        RegisterTaskWindow(QStringLiteral("TAdminUsers"), {});
        RegisterRecordWindow(QStringLiteral("TItemMaster"), {});
        ForgetCommandRights();
    }

    // Opens each child window the menus name (not the dialogs) as the main
    // window does, hands it to look while it is open, and closes it.
    void eachChildWindow(const std::function<void(const QString& windowClass, QWidget& window)>& look)
    {
        for (const QString& windowClass : catalogueWindowClasses()) {
            SCOPED_TRACE(windowClass.toStdString());
            // The main window is in front, as when a menu is chosen.
            QApplication::setActiveWindow(&area);
            QWidget* created = CreateRegisteredWindow(windowClass, &area);
            if (qobject_cast<QDialog*>(created) != nullptr) {
                delete created;
                continue;
            }
            const QPointer<QWidget> window = ShowMdiChild(area, created);
            QApplication::processEvents();
            // The window manager brings the main window back once a dialog
            // the window opened with has closed.
            QApplication::setActiveWindow(&area);
            // A window may close itself once shown, after saying why.
            if (window.isNull() || !window->isVisible())
                continue;
            look(windowClass, *window);
            CloseMdiChild(*window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The window of windowClass made by its registration, shown in the area
    // (a window may close itself once shown, after saying why).
    std::unique_ptr<QWidget> open(const QString& windowClass)
    {
        std::unique_ptr<QWidget> window(CreateRegisteredWindow(windowClass, &area));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        EXPECT_TRUE(window->isVisible());
        QApplication::processEvents();
        return window;
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    RecordingDesktopLauncher launcher;
    report::RecordingPrinterService printers { { QStringLiteral("Office") }, QStringLiteral("Office") };
    const report::PrinterServiceInstallation printerInstallation { printers };
    OrderEntryCompany company;
    QMdiArea area;
};


TEST_F(ProgramWindowsTest, EveryWindowTheMenusNameIsRegisteredAndOpens)
{
    const QStringList classes = catalogueWindowClasses();
    ASSERT_FALSE(classes.isEmpty());
    ModalDialogs modals;
    for (const QString& windowClass : classes) {
        SCOPED_TRACE(windowClass.toStdString());
        ASSERT_TRUE(static_cast<bool>(FindTaskWindow(windowClass)));
        const std::unique_ptr<QWidget> window = open(windowClass);
        EXPECT_EQ(QString::fromLatin1(window->metaObject()->className()), windowClass);
    }
}

// A button stands for its menu command, so its window is among the menus'.
TEST_F(ProgramWindowsTest, EveryToolBarButtonOpensAMenuCommandsRegisteredWindow)
{
    for (const toolbar::ToolbarCommand& button : toolbar::ToolbarCommands()) {
        if (button.command.isEmpty())
            continue;
        SCOPED_TRACE(button.hint.toStdString());
        const MenuCommand* command = FindMenuCommand(button.command);
        ASSERT_NE(command, nullptr);
        if (!command->window.isEmpty()) {
            EXPECT_TRUE(static_cast<bool>(FindTaskWindow(command->window)));
        }
    }
}

// The import-only start opens the import of the kind its command line names
// (in any case) on the file it names.
TEST_F(ProgramWindowsTest, TheImportOnlyStartOpensTheImportOfItsKind)
{
    RecordCommandRight(QStringLiteral("ImportCSVOrders"), true);
    RecordCommandRight(QStringLiteral("ImportXMLOrders"), true);
    const QString file = company.sample.companyFolder + QStringLiteral("/orders.txt");
    for (const auto& [kind, dialogClass] : { std::pair { "csv", "TImportPo" }, { "XML", "TBuyout" } }) {
        SCOPED_TRACE(kind);
        ModalDialogs modals;
        QString named;
        modals.inspect_ = [&named](QDialog& dialog) {
            if (auto* controls = dynamic_cast<OrderImportControls*>(&dialog))
                named = controls->FileEdit->text();
        };
        RunOrderImport(QLatin1String(kind), file);
        EXPECT_EQ(modals.seen_, QStringList { QLatin1String(dialogClass) });
        EXPECT_EQ(named, file);
    }
}

// The buttons that open another registered window, each by the name it
// opens it with.
TEST_F(ProgramWindowsTest, EveryButtonThatOpensARegisteredWindowOpensIt)
{
    RecordCommandRight(QStringLiteral("po9"), true);
    const std::unique_ptr<QWidget> master = open(QStringLiteral("TItemMaster"));
    const std::unique_ptr<QWidget> settings = open(QStringLiteral("TControlForm"));
    const struct {
        const char* button;
        std::function<void()> click;
        const char* opened;
    } buttons[] = {
        { "About's User Info",
            [this] {
                TAboutBox about(true, &area);
                for (QPushButton* button : about.findChildren<QPushButton*>())
                    if (button->text() == QLatin1String("&User Info"))
                        button->click();
            },
            "TAdminUsers" },
        { "the settings editor's locations",
            [&settings] {
                auto* form = qobject_cast<TControlForm*>(settings.get());
                form->OpenLocationMaintenance(form);
            },
            "TLocMaint" },
        { "the item master's classes", [&master] { qobject_cast<TItemMaster*>(master.get())->SetUpClassesClick(); },
            "TCategories" },
        { "the quick-add item's class",
            [] {
                TAddIVItem dialog(QStringLiteral("NEW-1"));
                OfferItemClasses(dialog);
                dialog.OpenItemClasses();
            },
            "TCategories" },
    };
    for (const auto& [button, click, opened] : buttons) {
        SCOPED_TRACE(button);
        ModalDialogs modals;
        click();
        EXPECT_EQ(modals.seen_, QStringList { QLatin1String(opened) });
    }
}

// "Edit Items" on an order line opens the item master registered as the
// window of one record, on the line's item.
TEST_F(ProgramWindowsTest, AnOrderLinesEditItemsOpensTheItemMasterOnItsItem)
{
    const std::unique_ptr<QWidget> window = open(QStringLiteral("TPOEntry"));
    auto* entry = qobject_cast<TPOEntry*>(window.get());
    ASSERT_NE(entry, nullptr);
    entry->NewClick();
    TDataSet& header = entry->Data().POHeader;
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    header.Post();
    TDataSet& lines = entry->Data().PODetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("ANCHOR-1/2"));
    QString shown;
    entry->RunDialog = [&shown](QDialog& holder) {
        if (auto* master = holder.findChild<TItemMaster*>())
            shown = master->CurrentCode();
        return int(QDialog::Rejected);
    };
    entry->EditItemsClick();
    EXPECT_EQ(shown, QStringLiteral("ANCHOR-1/2"));
    lines.Cancel();
}

// Every child window the menus open starts with the focus where typing goes
// (a box, a list, a grid), not on a tool bar's first button.
TEST_F(ProgramWindowsTest, EveryWindowOpensWithTheFocusWhereTypingGoes)
{
    area.resize(1024, 700);
    QApplication::setActiveWindow(&area);
    ModalDialogs modals;
    script.answerEvery(QStringLiteral("?"), DialogButton::Yes);
    eachChildWindow([](const QString&, QWidget& window) {
        const QList<QWidget*> controls = window.findChildren<QWidget*>();
        const bool typing = std::any_of(controls.begin(), controls.end(), [&window](QWidget* control) {
            return control->isVisibleTo(&window) && control->isEnabled()
                && (control->focusPolicy() & Qt::TabFocus) && TakesTyping(*control);
        });
        QWidget* focused = QApplication::focusWidget();
        if (typing) {
            EXPECT_TRUE(focused != nullptr && window.isAncestorOf(focused) && TakesTyping(*focused))
                << (focused != nullptr ? focused->metaObject()->className() : "no focus");
        }
    });
}

// Every child window the menus open whose commands sit in a tool bar gives
// each command whose caption marks a letter its Alt key: the key typed where
// the focus is goes to the window before the main window's menus (the key is
// offered, not pressed, so no command runs).
TEST_F(ProgramWindowsTest, EveryToolBarCommandAnswersItsAltKeyInItsWindow)
{
    area.resize(1024, 700);
    ModalDialogs modals;
    script.answerEvery(QStringLiteral("?"), DialogButton::Yes);
    int commands = 0;
    eachChildWindow([&commands](const QString&, QWidget& window) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused != nullptr && window.isAncestorOf(focused));
        for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                // A button the window added itself, or a command's own.
                auto* added = qobject_cast<QWidgetAction*>(action) != nullptr
                    ? qobject_cast<QAbstractButton*>(bar->widgetForAction(action))
                    : nullptr;
                const QString caption = added != nullptr ? added->text() : action->text();
                const QKeySequence key = QKeySequence::mnemonic(caption);
                if (key.isEmpty() || !action->isVisible() || !action->isEnabled())
                    continue;
                SCOPED_TRACE(caption.toStdString());
                ++commands;
                QKeyEvent offered(QEvent::ShortcutOverride, key[0].key(), Qt::AltModifier);
                offered.ignore();
                QApplication::sendEvent(focused, &offered);
                EXPECT_TRUE(offered.isAccepted());
            }
        }
    });
    EXPECT_GT(commands, 0);
}

// Opened as the menu opens it, Enter Orders takes F11 and the vendor typed
// after it, as the front page's first order has them typed.
TEST_F(ProgramWindowsTest, EnterOrdersTakesF11AndTheVendorAsItOpens)
{
    QApplication::setActiveWindow(&area);
    auto* entry = qobject_cast<TPOEntry*>(ShowMdiChild(area, CreateRegisteredWindow(QStringLiteral("TPOEntry"), &area)));
    ASSERT_NE(entry, nullptr);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ACME"));
    EXPECT_EQ(QApplication::focusWidget(), entry->Vendor);
    EXPECT_EQ(entry->Vendor->text(), QStringLiteral("ACME"));
    EXPECT_FALSE(entry->Data().AssignedOrderNumber.trimmed().isEmpty());
    script.answerEvery(QStringLiteral("cancel the current order"), DialogButton::Yes);
    CloseMdiChild(*entry);
}

// Whether a grid column's title names money (an amount, a value, a cost, a
// price, a rate or a tax), not a percentage, a quantity or a code.
bool moneyTitle(const QString& title)
{
    static const QRegularExpression money(
        QStringLiteral(R"(value|amount|amt|cost|price|rate|tax|total|retain|freight|addon|balance)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(
        QStringLiteral(R"(%|percent|disc|qty|quantity|factor|group|code|type|level|list|method|date|tax rate)"),
        QRegularExpression::CaseInsensitiveOption);
    return money.match(title).hasMatch() && !other.match(title).hasMatch();
}

// Every window the menus open, and every dialog it opens by itself, shows
// its money with its decimals, two for an amount and four for a unit cost,
// on a workstation whose locale groups digits ("1,316.00"): each number
// column titled as money has decimals by its own format, else by the money
// rule, and the cells and footers it shows carry exactly those; no grid,
// box or label shows a figure with group separators. An order, a line and a
// receipt line of odd cents and four digits are on file, so the lists that
// show them have rows.
TEST_F(ProgramWindowsTest, EveryWindowShowsItsMoneyWithItsDecimalsUngrouped)
{
    company.appendOrder({ { "ponumber", "000077" }, { "supplier", "ACME" }, { "postatus", 2 },
        { "potype", "1" }, { "poorigamount", 1316.3 }, { "porevisedamt", 1316.3 }, { "podate", QDate(2026, 3, 2) } });
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        lines.Append();
        for (const auto& [field, value] : { std::pair<const char*, QVariant> { "polineno", 7701 },
                 { "ponumber", "000077" }, { "poline", 1 }, { "origqtyordered", 10 }, { "revqtyordered", 10 },
                 { "unitrate", 131.63 }, { "origextendedvalue", 1316.3 }, { "revextendedvalue", 1316.3 },
                 { "valuereceived", 1053.04 }, { "description", "Framing lumber" } })
            lines.FieldByName(QLatin1String(field)).SetValue(value);
        lines.Post();
    }
    const testsupport::DefaultLocale grouping(testsupport::UsEnglish());
    area.resize(1024, 700);
    ModalDialogs modals;
    QStringList faults;
    modals.inspect_ = [&faults](QDialog& dialog) {
        for (const QString& grouped : testsupport::GroupedFigures(dialog))
            faults << dialog.windowTitle() + QStringLiteral(": ") + grouped;
    };
    script.answerEvery(QStringLiteral("?"), DialogButton::Yes);
    const QRegularExpression decimals(QStringLiteral(R"(^-?\d+\.(\d+)$)"));
    int moneyColumns = 0;
    eachChildWindow([&](const QString& windowClass, QWidget& window) {
        for (const QString& grouped : testsupport::GroupedFigures(window))
            faults << windowClass + QStringLiteral(": ") + grouped;
        for (TDBGrid* grid : window.findChildren<TDBGrid*>()) {
            for (const GridColumn& column : grid->Columns()) {
                const int index = grid->Model().ColumnOf(column.fieldName);
                const TField* field = grid->Model().FieldOf(index);
                if (field == nullptr || !moneyTitle(column.title)
                    || (field->DataType() != TFieldType::ftFloat && field->DataType() != TFieldType::ftCurrency))
                    continue;
                ++moneyColumns;
                const QString where = windowClass + QStringLiteral(": ") + column.title + QStringLiteral(" (")
                    + column.fieldName + QLatin1Char(')');
                const QString format = field->DisplayFormat();
                const std::optional<int> places = format.isEmpty()
                    ? MoneyDecimalsOf(*field)
                    : std::optional<int>(int(format.size() - format.indexOf(QLatin1Char('.')) - 1));
                if (!places) {
                    faults << where + QStringLiteral(" has no money decimals");
                    continue;
                }
                QStringList texts { grid->ColumnFooter(column.fieldName) };
                for (int row = 0; row < grid->Model().rowCount(); ++row)
                    texts << grid->Model().index(row, index).data().toString();
                for (const QString& text : texts) {
                    const QRegularExpressionMatch shown = decimals.match(text);
                    if (!text.isEmpty() && (!shown.hasMatch() || shown.captured(1).size() != *places))
                        faults << where + QStringLiteral(" shows ") + text;
                }
            }
        }
    });
    EXPECT_GT(moneyColumns, 20);
    EXPECT_EQ(faults, QStringList());
}

// Every grid of every window the menus open shows its host codes as the host
// does: the job, cost code, equipment, equipment cost code and account
// columns go through the host's mask of their kind, not the key they are
// kept in.
TEST_F(ProgramWindowsTest, EveryGridShowsItsHostCodesThroughTheHostsMasks)
{
    const std::pair<const char*, QString> masks[] = { { "job", CodeMasks.JobEditMask },
        { "costcode", CodeMasks.CostCodeEditMask }, { "equipment", CodeMasks.EquipEditMask },
        { "equipcostcode", CodeMasks.EqCostCodeEditMask }, { "glaccount", CodeMasks.GLAccountEditMask },
        { "account", CodeMasks.GLAccountEditMask } };
    area.resize(1024, 700);
    ModalDialogs modals;
    script.answerEvery(QStringLiteral("?"), DialogButton::Yes);
    QStringList faults;
    eachChildWindow([&](const QString& windowClass, QWidget& window) {
        for (TDBGrid* grid : window.findChildren<TDBGrid*>())
            for (const GridColumn& column : grid->Columns()) {
                const TField* field = grid->Model().FieldOf(grid->Model().ColumnOf(column.fieldName));
                if (field == nullptr || field->DataType() != TFieldType::ftString)
                    continue;
                for (const auto& [name, mask] : masks)
                    if (column.fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0
                        && field->EditMask() != mask)
                        faults << windowClass + QStringLiteral(": ") + column.title + QStringLiteral(" (")
                                + column.fieldName + QStringLiteral(") masked by '") + field->EditMask()
                                + QLatin1Char('\'');
            }
    });
    EXPECT_EQ(faults, QStringList());
}

// The same for every box bound to a host code: it shows the code through the
// host's mask of its kind.
TEST_F(ProgramWindowsTest, EveryCodeBoxShowsItsHostCodeThroughTheHostsMask)
{
    const std::pair<const char*, QString> masks[] = { { "job", CodeMasks.JobEditMask },
        { "costcode", CodeMasks.CostCodeEditMask }, { "equipment", CodeMasks.EquipEditMask },
        { "equipcostcode", CodeMasks.EqCostCodeEditMask }, { "glaccount", CodeMasks.GLAccountEditMask } };
    area.resize(1024, 700);
    ModalDialogs modals;
    script.answerEvery(QStringLiteral("?"), DialogButton::Yes);
    QStringList faults;
    eachChildWindow([&](const QString& windowClass, QWidget& window) {
        for (TDBEdit* box : window.findChildren<TDBEdit*>()) {
            const TField* field = box->Field();
            if (field == nullptr)
                continue;
            for (const auto& [name, mask] : masks)
                if (box->DataField().compare(QLatin1String(name), Qt::CaseInsensitive) == 0
                    && field->EditMask() != mask)
                    faults << windowClass + QStringLiteral(": ") + box->DataField() + QStringLiteral(" masked by '")
                            + field->EditMask() + QLatin1Char('\'');
        }
    });
    EXPECT_EQ(faults, QStringList());
}

TEST_F(ProgramWindowsTest, TheItemMastersUnitsAndItemListDialogsOpen)
{
    const std::unique_ptr<QWidget> window = open(QStringLiteral("TItemMaster"));
    auto* master = qobject_cast<TItemMaster*>(window.get());
    ASSERT_NE(master, nullptr);
    ModalDialogs modals;
    master->UnitsMaintenanceClick();
    master->ImportExportClick();
    EXPECT_EQ(modals.seen_, (QStringList { QStringLiteral("Tuommaint"), QStringLiteral("TImportItemList") }));
}

TEST_F(ProgramWindowsTest, ASendOffersAutoImportInItsDialog)
{
    const std::unique_ptr<QWidget> window = open(QStringLiteral("TPostPO"));
    auto* send = qobject_cast<TSendFrame*>(window.get());
    ASSERT_NE(send, nullptr);
    ModalDialogs modals;
    QString offered;
    modals.inspect_ = [&offered](QDialog& dialog) {
        if (auto* memo = dialog.findChild<QPlainTextEdit*>())
            offered = memo->toPlainText();
    };
    bool dontShowAgain = false;
    EXPECT_TRUE(send->OfferAutoImport({ QStringLiteral("Job Cost can import"), QStringLiteral("at once.") },
        dontShowAgain));
    EXPECT_EQ(modals.seen_, QStringList { QStringLiteral("TAutoImportDLG") });
    EXPECT_EQ(offered, QStringLiteral("Job Cost can import\nat once."));
    EXPECT_FALSE(dontShowAgain);
}

// Move Transactions opens centred over the main window, as the program's
// other dialogs do, and its Job List ("Select Jobs") centred over it.
TEST_F(ProgramWindowsTest, MoveTransactionsAndItsJobListOpenCentredOverTheirOwner)
{
    QWidget main;
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    const auto expectCentredOver = [](const QWidget& window, const QWidget& owner) {
        EXPECT_LE((window.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2)
            << "at " << window.x() << "," << window.y();
    };
    const std::unique_ptr<QWidget> window(CreateRegisteredWindow(QStringLiteral("TICArchive"), &main));
    auto* archive = qobject_cast<TICArchive*>(window.get());
    ASSERT_NE(archive, nullptr);
    archive->show();
    QApplication::processEvents();
    expectCentredOver(*archive, main);
    bool listed = false;
    archive->ShowJobsDialog = [&](TJobsDlg& list) {
        list.show();
        QApplication::processEvents();
        expectCentredOver(list, *archive);
        listed = true;
        list.reject();
    };
    archive->RangesClick();
    EXPECT_TRUE(listed);
}

// The file tools end the program once they ran: after "Process Complete"
// with exit code 0, after a failure with 1.
TEST_F(ProgramWindowsTest, TheFileToolsEndTheProgramWithTheExitCodeOfTheirEnd)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failed" : "completed");
        ShutdownRequested = false;
        ShutdownAfterCompletedTask = false;
        const std::unique_ptr<QWidget> window = open(QStringLiteral("TBackup"));
        auto* tools = qobject_cast<TBackup*>(window.get());
        ASSERT_NE(tools, nullptr);
        const QString target = testsupport::freshDir(QStringLiteral("backups"));
        // A pipe in the folder backed up is refused, and the backup with it.
        const QString broken = testsupport::freshDir(QStringLiteral("broken"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(broken + QStringLiteral("/PO.ini")).constData(), 0600), 0);
        tools->SelectSourceFolder(fails ? broken : DataFolder);
        tools->SelectTarget(target);
        tools->BackupName->setText(QStringLiteral("harbour"));
        tools->ActionClick();
        EXPECT_TRUE(ShutdownRequested);
        EXPECT_EQ(ProgramExitCode(0), fails ? 1 : 0)
            << script.messages().join(QLatin1Char('|')).toStdString();
    }
    ShutdownRequested = false;
    ShutdownAfterCompletedTask = false;
}

TEST_F(ProgramWindowsTest, F1InEveryWindowOpensTheHelpPageOfItsWalkThrough)
{
    const QString help = company.sample.systemFolder + QStringLiteral("/Winhelp");
    WriteHelpPages(QStringLiteral(QZ_SOURCE_ROOT), help);
    HelpFile = HelpFileFor(company.sample.systemFolder, StartupMode::Purchasing);
    const HelpViewerInstallation viewer(ProgramHelpViewer());
    ModalDialogs modals;
    for (const QString& windowClass : catalogueWindowClasses()) {
        SCOPED_TRACE(windowClass.toStdString());
        const std::unique_ptr<QWidget> window = open(windowClass);
        if (!window->isVisible())
            continue; // closed itself once shown, having said why
        QApplication::setActiveWindow(window->isWindow() ? window.get() : &area);
        // A control of the window, as a clerk's F1 comes from one.
        QWidget* control = window.get();
        for (QWidget* child : window->findChildren<QWidget*>())
            if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) != 0) {
                control = child;
                break;
            }
        control->setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        const std::size_t before = launcher.requests().size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(launcher.requests().size(), before + 1) << "F1 opened nothing";
        if (launcher.requests().size() == before)
            continue;
        QString page = HelpFile;
        for (const auto& [name, anchor] : WindowHelpTopics())
            if (windowClass == QLatin1String(name))
                page = help + u'/' + QLatin1String(anchor) + QStringLiteral(".htm");
        EXPECT_EQ(launcher.requests().back().target, page);
        EXPECT_TRUE(QFileInfo::exists(page));
    }
}

TEST_F(ProgramWindowsTest, F1OnAFieldOfTheItemMasterOpenedFromALineOpensItsPage)
{
    const QString help = company.sample.systemFolder + QStringLiteral("/Winhelp");
    WriteHelpPages(QStringLiteral(QZ_SOURCE_ROOT), help);
    HelpFile = HelpFileFor(company.sample.systemFolder, StartupMode::Purchasing);
    const HelpViewerInstallation viewer(ProgramHelpViewer());
    // As order entry's "Edit Items" shows it: inside a modal holder.
    EditRecordModally(QStringLiteral("TItemMaster"), QStringLiteral("Item"), QStringLiteral("ANCHOR-1/2"), &area,
        [](QDialog& holder) {
            holder.show();
            QApplication::setActiveWindow(&holder);
            auto* description = holder.findChild<QWidget*>(QStringLiteral("itemdescription"));
            EXPECT_NE(description, nullptr);
            if (description != nullptr) {
                description->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            }
            return int(QDialog::Accepted);
        });
    ASSERT_FALSE(launcher.requests().empty());
    EXPECT_EQ(launcher.requests().back().target,
        help + QStringLiteral("/the-item-master-and-the-item-list-spreadsheet-on-the-sample-company.htm"));
}

}

#include "platform/ui/DBGrid.h"

#include <functional>
#include <memory>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DataSetPeek.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/platform/ui/OrdersFixture.h"
#include "tests/support/GridKeys.h"

using uitest::OrdersFixture;

namespace {

const QStringList orderColumns {
    "ponumber\t12\tPO Number",
    "supplier\t10\tVendor\tF\tVendor Information",
    "amount\t12\tAmount\tF\tVendor Information",
    "committed\t6\tCommit ?",
};

struct GridForm {
    TDBGrid grid;
    explicit GridForm(OrdersFixture& data, const QStringList& columns = orderColumns)
    {
        grid.SetDataSource(&data.source);
        grid.SetSelected(columns);
        grid.resize(600, 300);
        grid.show();
        QApplication::processEvents();
    }
    QString cell(int row, const char* field)
    {
        return grid.Model().index(row, grid.Model().ColumnOf(QString::fromLatin1(field))).data().toString();
    }
};

}

TEST(DBGrid, HundredThousandRecordsScrollWithoutReadingThemAll)
{
    constexpr int records = 100000;
    OrdersFixture data(0);
    {
        TransactionGuard transaction(data.database);
        for (int i = 0; i < records; ++i)
            data.add(
                QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("S%1").arg(i % 7), i);
        transaction.Commit();
    }
    data.orders.First();
    int scrolls = 0;
    data.orders.AfterScroll = [&](TDataSet&) { ++scrolls; };

    GridForm form(data);
    EXPECT_EQ(form.grid.Model().rowCount(), records);
    EXPECT_LT(form.grid.Model().RecordsRead(), 200);

    for (const int row : { 50000, 99999, 12345 }) {
        form.grid.View().scrollTo(form.grid.Model().index(row, 0));
        form.grid.View().viewport()->repaint();
        EXPECT_EQ(form.cell(row, "ponumber"), QStringLiteral("P%1").arg(row, 6, 10, QLatin1Char('0')));
    }
    EXPECT_LT(form.grid.Model().RecordsRead(), 1000) << "only the pages shown are read";
    EXPECT_EQ(scrolls, 0) << "painting never scrolls the data set in the business rules' eyes";
    EXPECT_EQ(data.current(), QStringLiteral("P000000"));

    // Moving in the grid is a real scroll of the data set.
    form.grid.View().setCurrentIndex(form.grid.Model().index(99999, 0));
    EXPECT_EQ(data.current(), QStringLiteral("P099999"));
    EXPECT_EQ(scrolls, 1);
    data.orders.SetRecNo(70001);
    EXPECT_EQ(form.grid.View().currentIndex().row(), 70000);
}

TEST(DBGrid, PeekingLeavesTheDataSetAsItWas)
{
    OrdersFixture data(5);
    data.orders.Last();
    data.orders.Next();
    ASSERT_TRUE(data.orders.Eof());
    QStringList seen;
    EXPECT_EQ(PeekRecords(data.orders, 1, 10, [&](int) { seen << data.current(); }), 4);
    EXPECT_EQ(seen, (QStringList { "P2", "P3", "P4", "P5" }));
    EXPECT_TRUE(data.orders.Eof());
    EXPECT_EQ(data.current(), QStringLiteral("P5"));

    // A record being edited is never posted for a look at the others.
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString("CHANGED");
    EXPECT_EQ(PeekRecords(data.orders, 0, 10, [&](int) {}), 0);
    EXPECT_EQ(data.orders.State(), TDataSetState::dsEdit);
}

TEST(DBGrid, CellsEditTheCurrentRecord)
{
    OrdersFixture data(3);
    GridForm form(data);
    DataSetModel& model = form.grid.Model();
    EXPECT_EQ(form.cell(1, "supplier"), QStringLiteral("S2"));
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    ASSERT_TRUE(model.setData(model.index(1, model.ColumnOf("supplier")), QStringLiteral("NEWV")));
    EXPECT_EQ(data.current(), QStringLiteral("P2"));
    EXPECT_EQ(data.orders.State(), TDataSetState::dsEdit);
    EXPECT_EQ(form.cell(1, "supplier"), QStringLiteral("NEWV")) << "the edit shows before it is posted";
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("\u270E"));
    form.grid.View().setCurrentIndex(model.index(2, 0)); // leaving the row posts it
    EXPECT_EQ(data.orders.State(), TDataSetState::dsBrowse);
    data.orders.Prior();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("NEWV"));

    // Down on the last row appends; the new record shows as the last row.
    data.orders.Last();
    form.grid.View().setFocus();
    QTest::keyClick(&form.grid.View(), Qt::Key_Down);
    EXPECT_EQ(data.orders.State(), TDataSetState::dsInsert);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(form.grid.View().currentIndex().row(), 3);
    QTest::keyClick(&form.grid.View(), Qt::Key_Escape);
    EXPECT_EQ(data.orders.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(model.rowCount(), 3);

    // Ctrl+Delete asks first.
    ScriptedDialogService script;
    script.answer(DialogButton::Cancel, QStringLiteral("Delete record?")).answer(DialogButton::Ok);
    QTest::keyClick(&form.grid.View(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(data.orders.RecordCount(), 3);
    QTest::keyClick(&form.grid.View(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(data.orders.RecordCount(), 2);
    EXPECT_EQ(model.rowCount(), 2);
}

// A rich-text column turned plain (the company does not use rich text) may
// hold a text stored rich before: it shows and edits as its plain text, and
// an editor left as it was changes nothing.
TEST(DBGrid, APlainMemoColumnShowsAStoredRichTextPlain)
{
    OrdersFixture data(2);
    data.orders.First();
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString(QStringLiteral("<html>S1"));
    data.orders.Post();
    GridForm form(data);
    form.grid.SetControlType({ QStringLiteral("supplier;CustomEdit;memoedit;F") });
    EXPECT_EQ(form.cell(0, "supplier"), QStringLiteral("S1"));

    DataSetModel& model = form.grid.Model();
    const QModelIndex cell = model.index(0, model.ColumnOf(QStringLiteral("supplier")));
    QAbstractItemDelegate* delegate = form.grid.View().itemDelegate();
    std::unique_ptr<QWidget> editor(delegate->createEditor(form.grid.View().viewport(), {}, cell));
    auto* memo = qobject_cast<QPlainTextEdit*>(editor.get());
    ASSERT_NE(memo, nullptr);
    delegate->setEditorData(memo, cell);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("S1"));
    delegate->setModelData(memo, &model, cell);
    EXPECT_EQ(data.orders.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("<html>S1"));
    memo->setPlainText(QStringLiteral("S9"));
    delegate->setModelData(memo, &model, cell);
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S9"));
    data.orders.Cancel();
}

TEST(DBGrid, ReadOnlyColumnsFieldsAndGrids)
{
    OrdersFixture data(2);
    GridForm form(data, { "ponumber\t12\tPO Number\tT", "supplier\t10\tVendor", "amount\t10\tAmount" });
    DataSetModel& model = form.grid.Model();
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    data.orders.FieldByName("amount").SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    form.grid.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("X")));
    EXPECT_EQ(data.orders.State(), TDataSetState::dsBrowse);
}

TEST(DBGrid, CheckBoxPictureColourAndFooterColumns)
{
    OrdersFixture data(3);
    GridForm form(data);
    form.grid.SetControlType({ "committed;CheckBox;True;False" });
    DataSetModel& model = form.grid.Model();
    const QModelIndex commit = model.index(0, model.ColumnOf("committed"));
    EXPECT_EQ(commit.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(model.flags(commit) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model.setData(commit, Qt::Checked, Qt::CheckStateRole));
    data.orders.Post();
    EXPECT_TRUE(data.orders.FieldByName("committed").AsBoolean());
    EXPECT_EQ(commit.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    form.grid.SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor&) {
        if (field == QLatin1String("supplier") && row.Text("supplier") == QLatin1String("S2"))
            text = Qt::red;
    });
    EXPECT_EQ(
        model.index(1, model.ColumnOf("supplier")).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model.index(0, model.ColumnOf("supplier")).data(Qt::ForegroundRole).isValid());

    form.grid.SetColumnPicture("ponumber", [](const GridRow& row) {
        return row.Text("ponumber") == QLatin1String("P3") ? QIcon::fromTheme("dialog-information") : QIcon();
    });
    EXPECT_EQ(model.index(0, 0).data().toString(), QString()) << "a picture column shows no text";

    form.grid.SetShowFooter(true);
    form.grid.SetColumnFooter("amount", QStringLiteral("63.00"));
    EXPECT_EQ(form.grid.ColumnFooter("amount"), QStringLiteral("63.00"));
    form.grid.SetTitleLines(2);
    CaptureForReview(form.grid, QStringLiteral("DBGrid"));
}

TEST(DBGrid, LayoutIsKeptPerUserWithNewFieldsAdded)
{
    OrdersFixture data(3);
    const QString path = QStringLiteral("Software\\Quorvel\\PO");
    const QString key = GridLayoutKey(path, QStringLiteral("TestOrderGrid"));
    TRegistry().DeleteKey(key);
    std::vector<GridColumn> chosen;
    {
        GridForm form(data);
        form.grid.SetLayoutKey(path, QStringLiteral("TestOrderGrid"));
        EXPECT_FALSE(form.grid.LoadLayout());
        EXPECT_FALSE(GridLayoutExists(key));
        // The user drops the amount, widens the vendor and moves it first:
        // the grid saves as the user goes.
        form.grid.SetSelected({ orderColumns[0], orderColumns[1], orderColumns[3] });
        QHeaderView* header = form.grid.View().horizontalHeader();
        header->resizeSection(1, header->sectionSize(1) * 2);
        header->moveSection(1, 0);
        chosen = form.grid.Columns();
    }
    ASSERT_TRUE(GridLayoutExists(key));
    EXPECT_EQ(chosen[0].fieldName, QStringLiteral("supplier"));
    EXPECT_GT(chosen[0].width, 10);

    GridForm again(data);
    again.grid.SetLayoutKey(path, QStringLiteral("TestOrderGrid"));
    ASSERT_TRUE(again.grid.LoadLayout());
    EXPECT_EQ(again.grid.Columns(), chosen) << "the removed column stays away";

    // A field the program did not have when the layout was saved is added.
    TRegistry registry;
    registry.OpenKey(key, true);
    registry.WriteString(QStringLiteral("Fields"), QStringLiteral("ponumber;;supplier;;amount;;committed"));
    GridForm later(data, orderColumns + QStringList { "qty\t5\tQty" });
    later.grid.SetLayoutKey(path, QStringLiteral("TestOrderGrid"));
    ASSERT_TRUE(later.grid.LoadLayout());
    QStringList fields;
    for (const GridColumn& column : later.grid.Columns())
        fields << column.fieldName;
    EXPECT_EQ(fields, (QStringList { "supplier", "ponumber", "committed", "qty" }));
}

TEST(DBGrid, MultiSelectAndTitleButtons)
{
    OrdersFixture data(4);
    GridForm form(data);
    form.grid.SetMultiSelect(true);
    QItemSelectionModel* selection = form.grid.View().selectionModel();
    selection->select(form.grid.Model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(form.grid.Model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<TBookmark> rows = form.grid.SelectedRows();
    ASSERT_EQ(rows.size(), 2u);
    data.orders.GotoBookmark(rows[0]);
    EXPECT_EQ(data.current(), QStringLiteral("P1"));
    data.orders.GotoBookmark(rows[1]);
    EXPECT_EQ(data.current(), QStringLiteral("P3"));
    form.grid.ClearSelection();
    EXPECT_TRUE(form.grid.SelectedRows().empty());

    QStringList clicked;
    form.grid.OnTitleButtonClick = [&](const QString& field) { clicked << field; };
    Q_EMIT form.grid.View().horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, QStringList()) << "titles are not buttons unless asked";
    form.grid.TitleButtons = true;
    Q_EMIT form.grid.View().horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, QStringList { "supplier" });

    const int normal = form.grid.View().verticalHeader()->defaultSectionSize();
    form.grid.SetRowHeightPercent(200);
    EXPECT_EQ(form.grid.View().verticalHeader()->defaultSectionSize(), normal * 2);
    form.grid.SetRowHeightPercent(50);
    EXPECT_EQ(form.grid.View().verticalHeader()->defaultSectionSize(), normal) << "never below 100 percent";
}

// The window learns each column the current cell enters (once per column),
// and F4-style drop-downs open the current cell's list, read afresh from the
// record.
TEST(DBGrid, ColumnEnterAndDropDownOfTheCurrentCell)
{
    OrdersFixture data(3);
    GridForm form(data);
    QStringList entered;
    form.grid.OnColEnter = [&](const QString& field) { entered << field; };
    DataSetModel& model = form.grid.Model();
    form.grid.View().setCurrentIndex(model.index(0, model.ColumnOf("supplier")));
    form.grid.View().setCurrentIndex(model.index(1, model.ColumnOf("supplier")));
    form.grid.SetSelectedField(QStringLiteral("amount"));
    EXPECT_EQ(entered, QStringList({ "supplier", "amount" })) << "a move within a column is no column entry";

    form.grid.SetColumnEditor(QStringLiteral("supplier"), std::make_shared<ListColumnEditor>([&data] {
        const QString current = data.orders.FieldByName("supplier").AsString();
        return ListChoices { { current + QStringLiteral(" - current"), QStringLiteral("S9 - other") },
            { current, QStringLiteral("S9") } };
    }));
    form.grid.SetSelectedField(QStringLiteral("supplier"));
    auto* list = qobject_cast<QComboBox*>(form.grid.DropDownCurrentCell());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemText(0), QStringLiteral("S2 - current"));
    EXPECT_EQ(list->currentIndex(), 0);
    list->hidePopup();
    list->setCurrentIndex(1);
    form.grid.View().setCurrentIndex(model.index(1, model.ColumnOf("amount")));
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S9"));

    form.grid.SetReadOnly(true);
    EXPECT_EQ(form.grid.DropDownCurrentCell(), nullptr);
}

// A masked code shows with its literals (the stored value holds only the
// typed characters), and a code shorter than its mask leaves blanks.
TEST(DBGrid, MaskedFieldsShowTheirLiterals)
{
    OrdersFixture data(2);
    data.orders.FieldByName("supplier").SetEditMask(QStringLiteral("A\\-AA;0;_"));
    GridForm form(data);
    EXPECT_EQ(form.cell(1, "supplier"), QStringLiteral("S-2 "));
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString().size(), 2);
    // A blank code shows nothing, not its mask's separators.
    data.orders.First();
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString(QStringLiteral("   "));
    data.orders.Post();
    EXPECT_EQ(form.cell(0, "supplier"), QString());

    // A column is wide enough for the code shown through its mask: twelve
    // places and a separator in a column given ten characters.
    data.orders.FieldByName("supplier").SetEditMask(QStringLiteral("AAAAAAAAAA\\-AA;0;_"));
    form.grid.SetSelected(orderColumns);
    const int column = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
    EXPECT_GE(form.grid.View().horizontalHeader()->sectionSize(column),
        13 * form.grid.fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

// An empty entry grid starts its first row on a click into it or on a key
// that types text; the typed text goes into that row. A grid that is not an
// entry grid stays empty.
TEST(DBGrid, AnEmptyEntryGridStartsItsFirstRowOnAClickOrTyping)
{
    for (const bool click : { true, false }) {
        SCOPED_TRACE(click ? "click" : "typing");
        OrdersFixture data(0);
        GridForm form(data);
        QTableView& view = form.grid.View();
        view.setFocus();
        const int supplier = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
        const QPoint cell(view.columnViewportPosition(supplier) + 4, 8);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell);
        QTest::keyClick(&view, Qt::Key_A);
        EXPECT_EQ(data.orders.State(), TDataSetState::dsBrowse) << "not an entry grid";
        EXPECT_EQ(form.grid.Model().rowCount(), 0);

        form.grid.StartsFirstRow = true;
        if (click) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell);
            EXPECT_EQ(data.orders.State(), TDataSetState::dsInsert);
            EXPECT_EQ(view.currentIndex().column(), supplier);
        }
        for (const char key : { 'V', '7' })
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(data.orders.State(), TDataSetState::dsInsert);
        // Typed with no cell chosen, the text goes into the first cell that takes it.
        EXPECT_EQ(data.orders.FieldByName(click ? "supplier" : "ponumber").AsString(), QStringLiteral("V7"));
    }
    OrdersFixture data(0);
    data.orders.FieldByName("ponumber").SetReadOnly(true);
    GridForm form(data);
    form.grid.StartsFirstRow = true;
    form.grid.View().setFocus();
    QTest::keyClick(&form.grid.View(), Qt::Key_W);
    EXPECT_EQ(form.grid.SelectedField(), QStringLiteral("supplier"));
}

// An entry window starts a line at the end as its grid is entered, and a
// click gives the grid the focus before its press reaches the grid: the
// press still lands on the row under the pointer, whether the rows were
// shown from the top or scrolled by the wheel first, and the first edit goes
// into that record alone. So it does when the box the clerk leaves shows
// the rows again as it is left, which brings the grid back to its current
// record. The rows are a range after other records.
TEST(DBGrid, AClickThatEntersTheGridLandsOnTheRowUnderThePointer)
{
    for (const auto& [wheelSteps, showAgainOnExit] : { std::pair { 0, false }, { 4, false }, { 4, true } }) {
        SCOPED_TRACE(wheelSteps);
        SCOPED_TRACE(showAgainOnExit);
        OrdersFixture data(90);
        data.orders.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
        data.orders.SetRange({ QStringLiteral("S2") }, { QStringLiteral("S2") });
        QWidget form;
        auto* header = new QLineEdit(&form);
        auto* grid = new TDBGrid(&form);
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(header);
        layout->addWidget(grid);
        grid->SetDataSource(&data.source);
        grid->SetSelected(orderColumns);
        QObject::connect(qApp, &QApplication::focusChanged, &form, [&](QWidget* from, QWidget* to) {
            if (from == header && to != nullptr && grid->isAncestorOf(to))
                data.orders.Append();
        });
        if (showAgainOnExit)
            QObject::connect(header, &QLineEdit::editingFinished, &form, [&] { grid->SetSelected(orderColumns); });
        form.resize(600, 300);
        form.show();
        QApplication::setActiveWindow(&form);
        header->setFocus();
        QApplication::processEvents();
        gridkeys::Type(QStringLiteral("x"));
        QTableView& view = grid->View();
        for (int step = 0; step < wheelSteps; ++step) {
            const QPointF at(view.viewport()->rect().center());
            QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, { 0, -120 }, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
        }
        // The rows are drawn where the wheel turned them, as the clerk sees them.
        QApplication::processEvents();
        ASSERT_EQ(header->hasFocus(), true);
        const int row = view.rowAt(view.viewport()->height() / 2);
        ASSERT_GE(row, wheelSteps > 0 ? 10 : 0);
        const QString pointedAt = gridkeys::CellText(*grid, row, QStringLiteral("ponumber"));
        const QString next = gridkeys::CellText(*grid, row + 1, QStringLiteral("ponumber"));

        gridkeys::Click(*grid, row, QStringLiteral("amount"));
        EXPECT_EQ(data.current(), pointedAt);
        gridkeys::Type(QStringLiteral("7"));
        gridkeys::Press(Qt::Key_Down);
        EXPECT_EQ(data.current(), next);
        data.orders.CancelRange();
        QStringList changed;
        for (data.orders.First(); !data.orders.Eof(); data.orders.Next())
            if (data.orders.FieldByName("amount").AsFloat() == 7)
                changed << data.current();
        EXPECT_EQ(changed, QStringList { pointedAt });
        EXPECT_EQ(data.orders.RecordCount(), 90);
    }
}

// Every key that ends an edit takes what was typed into its field and
// leaves the cell's editor closed once: typed into the last row, Down stores
// the row and starts the next; Up and a click on another row move there.
// (The window tests' main fails any test on Qt's warning of an editor closed
// twice or through another view.)
TEST(DBGrid, KeysThatLeaveACellTakeItsText)
{
    OrdersFixture data(2);
    GridForm form(data);
    QTableView& view = form.grid.View();
    const int supplier = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
    struct Case {
        const char* label;
        std::function<void()> leave;
        int rowAfter;
    };
    const Case cases[] = {
        { "Down", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }, 2 },
        { "Up", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }, 0 },
        { "click", [&] {
              QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(form.grid.Model().index(0, supplier)).center());
          }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        data.orders.Last();
        QApplication::processEvents();
        view.setFocus();
        view.setCurrentIndex(form.grid.Model().index(1, supplier));
        for (const char key : { 'N', 'E', 'W' })
            QTest::keyClick(QApplication::focusWidget(), key);
        c.leave();
        QApplication::processEvents();
        EXPECT_EQ(view.currentIndex().row(), c.rowAfter);
        if (data.orders.State() == TDataSetState::dsInsert)
            data.orders.Cancel();
        data.orders.Last();
        EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("NEW"));
        data.orders.Edit();
        data.orders.FieldByName("supplier").SetAsString(QStringLiteral("S2"));
        data.orders.Post();
    }
}

// A line being typed that the window stores itself (a tool-bar command
// posting it) is stored with what its open cell holds, and the cell's
// editor is closed once, as leaving the cell would have done.
TEST(DBGrid, APostOfTheRecordTakesWhatItsOpenCellHolds)
{
    OrdersFixture data(2);
    GridForm form(data);
    QTableView& view = form.grid.View();
    data.orders.Last();
    data.orders.Edit();
    data.orders.FieldByName("amount").SetAsFloat(7);
    QApplication::processEvents();
    view.setFocus();
    view.setCurrentIndex(form.grid.Model().index(1, form.grid.Model().ColumnOf(QStringLiteral("supplier"))));
    for (const char key : { 'N', 'E', 'W' })
        QTest::keyClick(QApplication::focusWidget(), key);
    ASSERT_NE(view.indexWidget(view.currentIndex()), nullptr);
    data.orders.Post();
    QApplication::processEvents();
    EXPECT_EQ(view.indexWidget(view.currentIndex()), nullptr);
    data.orders.Refresh();
    data.orders.Last();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("NEW"));
    EXPECT_EQ(data.orders.FieldByName("amount").AsFloat(), 7);
}

// A field that asks a question while a cell's text goes into it (the
// question's window takes the focus from the cell's editor) gets the text
// once, and the editor is closed once, by the grid that opened it.
TEST(DBGrid, AQuestionWhileACellIsStoredEndsTheEditOnce)
{
    OrdersFixture data(2);
    GridForm form(data);
    QtDialogService questions;
    DialogServiceInstallation installation { questions };
    int asked = 0;
    data.orders.FieldByName("supplier").OnValidate = [&](TField&) {
        ++asked;
        // The clerk answers Yes a moment later.
        QTimer::singleShot(50, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier), QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs().confirmYesNo(QStringLiteral("Use this vendor?"));
    };
    QApplication::setActiveWindow(&form.grid);
    QTableView& view = form.grid.View();
    view.setFocus();
    const int supplier = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
    for (const Qt::Key leave : { Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down, Qt::Key_unknown }) {
        SCOPED_TRACE(leave);
        asked = 0;
        QApplication::setActiveWindow(&form.grid);
        view.setFocus();
        view.setCurrentIndex(form.grid.Model().index(0, supplier));
        for (const char key : { 'A', 'B' })
            QTest::keyClick(QApplication::focusWidget(), key);
        if (leave == Qt::Key_unknown) // a click on the next row
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                view.visualRect(form.grid.Model().index(1, 0)).center());
        else
            QTest::keyClick(QApplication::focusWidget(), leave);
        QApplication::processEvents();
        EXPECT_EQ(asked, 1);
        for (QWidget* editor : view.viewport()->findChildren<QWidget*>())
            EXPECT_FALSE(editor->isVisible()) << "an editor left open: " << editor->metaObject()->className();
        if (data.orders.State() != TDataSetState::dsBrowse)
            data.orders.Post();
        data.orders.First();
        EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("AB"));
        data.orders.Edit();
        data.orders.FieldByName("supplier").SetAsString(QStringLiteral("S1"));
        data.orders.Post();
    }
}

// A value refused while its cell's text goes into the field, by a box or
// after a question (each taking the window's focus as under a window
// manager, the window coming back to the front only after the edit ended):
// the refused cell has the focus again and the next keys type into it.
TEST(DBGrid, ARefusedCellHasTheFocusAgainWhateverItsBoxDid)
{
    OrdersFixture data(2);
    GridForm form(data);
    ScriptedDialogService answers;
    const gridkeys::WindowManagerDialogs boxes(answers, form.grid);
    data.orders.FieldByName("supplier").OnValidate = [](TField& field) {
        if (field.AsString() == QLatin1String("NOBODY"))
            throw Exception(QStringLiteral("Vendor NOBODY does not exist."));
        if (field.AsString() == QLatin1String("MAYBE") && !dialogs().confirmYesNo(QStringLiteral("Use MAYBE?")))
            throw EAbort();
    };
    QApplication::setActiveWindow(&form.grid);
    QTableView& view = form.grid.View();
    const int supplier = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
    for (const char* typed : { "NOBODY", "MAYBE" }) {
        SCOPED_TRACE(typed);
        if (QLatin1String(typed) == QLatin1String("MAYBE"))
            answers.answer(DialogButton::No, QStringLiteral("Use MAYBE?"));
        view.setFocus();
        view.setCurrentIndex(form.grid.Model().index(0, supplier));
        gridkeys::Type(QLatin1String(typed));
        try {
            gridkeys::Press(Qt::Key_Tab);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& refusal) {
            // The application's handler shows the message: a box too.
            dialogs().showMessage(refusal.message());
        } catch (const EAbort&) {
        }
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), &view);
        EXPECT_EQ(view.currentIndex(), form.grid.Model().index(0, supplier));
        gridkeys::Type(QStringLiteral("S9"));
        gridkeys::Press(Qt::Key_Tab);
        EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S9"));
        data.orders.Cancel();
    }
    EXPECT_EQ(answers.failures(), QStringList());
}

// A field whose rule rebuilds the grid's columns and moves to another cell
// while a cell's text goes into it (as a line rule showing a column does):
// the text is kept and no editor is closed twice or left behind.
TEST(DBGrid, ARuleThatRebuildsTheColumnsDuringAnEditLeavesNoEditorBehind)
{
    OrdersFixture data(2);
    GridForm form(data);
    data.orders.FieldByName("supplier").OnChange = [&](TField&) {
        form.grid.SetSelected(orderColumns);
        form.grid.SetSelectedField(QStringLiteral("amount"));
    };
    QApplication::setActiveWindow(&form.grid);
    QTableView& view = form.grid.View();
    view.setFocus();
    const int supplier = form.grid.Model().ColumnOf(QStringLiteral("supplier"));
    for (const Qt::Key leave : { Qt::Key_Tab, Qt::Key_Return }) {
        SCOPED_TRACE(leave);
        view.setCurrentIndex(form.grid.Model().index(0, supplier));
        for (const char key : { 'A', 'B' })
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), leave);
        QApplication::processEvents();
        EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("AB"));
        data.orders.Cancel();
        QApplication::processEvents();
    }
}

// While the list is open a typing rule decides the text: here characters
// enter from the left and a Backspace release clears; the first key starts
// from an empty text, the entry shown not being typed. Enter then closes the
// list keeping the typed text; with the list closed keys type as usual.
TEST(DBGrid, TypingRuleOfAnOpenList)
{
    OrdersFixture data(2);
    GridForm form(data);
    auto editor = std::make_shared<ListColumnEditor>(
        QStringList { QStringLiteral("S1"), QStringLiteral("S2") }, QStringList {}, true);
    editor->SetTypingRule({
        [](const QString& text, QChar key) -> QString { return key + text; },
        [](const QString& text, int key) { return key == Qt::Key_Backspace ? QString() : text; },
    });
    form.grid.SetColumnEditor(QStringLiteral("supplier"), editor);
    form.grid.SetSelectedField(QStringLiteral("supplier"));
    auto* list = qobject_cast<QComboBox*>(form.grid.DropDownCurrentCell());
    ASSERT_NE(list, nullptr);
    // An open list takes the keys itself.
    QWidget* keys = QApplication::activePopupWidget()->focusWidget();
    ASSERT_EQ(keys, list->view());

    EXPECT_EQ(list->currentText(), QStringLiteral("S1"));
    QTest::keyClicks(keys, QStringLiteral("ab"));
    EXPECT_EQ(list->currentText(), QStringLiteral("ba"));
    QTest::keyClick(keys, Qt::Key_Backspace);
    EXPECT_EQ(list->currentText(), QString());
    QTest::keyClicks(keys, QStringLiteral("xy"));
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(list->currentText(), QStringLiteral("yx"));

    list->lineEdit()->end(false);
    QTest::keyClicks(list->lineEdit(), QStringLiteral("z"));
    EXPECT_EQ(list->currentText(), QStringLiteral("yxz"));
    form.grid.View().setCurrentIndex(form.grid.Model().index(0, form.grid.Model().ColumnOf("amount")));
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("yxz"));
}

// Tab and Shift+Tab move from cell to cell, and on to the controls around
// the grid past its last cell when it takes no new row and before its first
// cell; a grid only read passes them on at once. Ctrl+Tab and Ctrl+Shift+Tab
// leave the grid from any cell, an open one too, whose text is kept.
TEST(DBGrid, TabGoesOnToTheControlsAroundTheGridAtItsEdges)
{
    struct Case {
        const char* name;
        bool tabLeaves;
        bool allowInsert;
        int row;
        int column;
        // Typed into the cell first, opening it.
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // "before", "after", or the cell then current ("row,column").
        const char* focus;
    };
    const Case cases[] = {
        { "Tab to the next cell", false, false, 0, 0, nullptr, Qt::Key_Tab, Qt::NoModifier, "0,1" },
        { "Tab past the last cell", false, false, 1, 3, nullptr, Qt::Key_Tab, Qt::NoModifier, "after" },
        { "Tab past the last cell of an entry grid", false, true, 1, 3, nullptr, Qt::Key_Tab, Qt::NoModifier,
            "2,0" },
        { "Shift+Tab to the cell before", false, false, 1, 0, nullptr, Qt::Key_Backtab, Qt::ShiftModifier,
            "0,3" },
        { "Shift+Tab before the first cell", false, false, 0, 0, nullptr, Qt::Key_Backtab, Qt::ShiftModifier,
            "before" },
        { "Tab in a grid only read", true, false, 0, 1, nullptr, Qt::Key_Tab, Qt::NoModifier, "after" },
        { "Shift+Tab in a grid only read", true, false, 1, 1, nullptr, Qt::Key_Backtab, Qt::ShiftModifier,
            "before" },
        { "Ctrl+Tab", false, true, 0, 1, nullptr, Qt::Key_Tab, Qt::ControlModifier, "after" },
        { "Ctrl+Shift+Tab", false, true, 1, 2, nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
            "before" },
        { "Ctrl+Tab from an open cell", false, true, 0, 1, "S9", Qt::Key_Tab, Qt::ControlModifier, "after" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrdersFixture data(2);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        auto* grid = new TDBGrid(&window);
        auto* after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->SetDataSource(&data.source);
        grid->SetSelected(orderColumns);
        grid->TabLeaves = c.tabLeaves;
        grid->AllowInsert = c.allowInsert;
        window.resize(600, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QTableView& view = grid->View();
        view.setFocus();
        view.setCurrentIndex(grid->Model().index(c.row, c.column));
        if (c.typed != nullptr)
            gridkeys::Type(QLatin1String(c.typed));
        gridkeys::Press(c.key, c.modifiers);
        const QWidget* focused = QApplication::focusWidget();
        const QModelIndex cell = view.currentIndex();
        QString where = QStringLiteral("%1,%2").arg(cell.row()).arg(cell.column());
        if (focused == before)
            where = QStringLiteral("before");
        else if (focused == after)
            where = QStringLiteral("after");
        else if (focused != &view)
            where = QStringLiteral("elsewhere");
        EXPECT_EQ(where, QLatin1String(c.focus));
        if (c.typed != nullptr) {
            EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QLatin1String(c.typed));
        }
        data.orders.Cancel();
    }
}

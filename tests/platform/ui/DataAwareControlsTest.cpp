/*
 * Binds edit, choice, date and memo controls to fields of an orders table and checks when a change
 * reaches the field. Text, dates and notes wait in the control until the focus leaves, a key
 * commits them or the dataset posts, while choices are written on the click. Each test adds its
 * controls to a Form and, where focus or keys matter, shows it first. The form's plain second box
 * takes the focus away, which triggers the write or its refusal.
 */
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"

#include <functional>

#include <QCalendarWidget>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Screenshot.h"
#include "tests/platform/ui/OrdersFixture.h"

using uitest::OrdersFixture;

namespace {

// The window is the parent of the added controls and deletes them with itself. Tests declare the
// form after the OrdersFixture, so the controls are gone before the data source they are bound to.
struct Form {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    Form()
    {
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(other);
    }
    // A control of the form bound to field of source.
    template <typename Control> Control* add(TDataSource& source, const char* field)
    {
        auto* control = new Control(&window);
        window.layout()->addWidget(control);
        control->SetDataSource(&source);
        control->SetDataField(QString::fromLatin1(field));
        return control;
    }
    void show()
    {
        window.show();
        // Keyboard focus needs an active window. Without this, setFocus would not bring the focus
        // events on which the controls write their data.
        QApplication::setActiveWindow(&window);
    }
};

}

TEST(DBEdit, ShowsTheCurrentRecordAndWritesWhatIsTyped)
{
    OrdersFixture data;
    Form form;
    auto* edit = form.add<TDBEdit>(data.source, "supplier");
    form.show();
    EXPECT_EQ(edit->text(), QStringLiteral("S1"));
    data.orders.Next();
    EXPECT_EQ(edit->text(), QStringLiteral("S2"));

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("V9"));
    EXPECT_EQ(data.orders.State(), TDataSetState::dsEdit) << "typing starts the edit";
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S2"))
        << "not written while typing";
    // Losing the focus is what moves the typed text into the field.
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("V9"));
    data.orders.Post();
    // Refresh reads the record again, so V9 is shown to have been stored and not merely kept in
    // the edit buffer.
    data.orders.Refresh();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("V9"));

    // Esc brings the field's value back; a post takes pending text along.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("X"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("V9"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("W1"));
    // The focus is still in the box, so W1 can reach the field through the post alone.
    data.orders.Post();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("W1"));
}

// Three things make the box read-only in turn: its own flag, the flag of the field and a closed
// dataset, which also empties the text.
TEST(DBEdit, ReadOnlyWhereTheDataCannotChange)
{
    OrdersFixture data;
    Form form;
    auto* edit = form.add<TDBEdit>(data.source, "supplier");
    EXPECT_FALSE(edit->isReadOnly());
    edit->SetReadOnly(true);
    EXPECT_TRUE(edit->isReadOnly());
    edit->SetReadOnly(false);
    data.orders.FieldByName("supplier").SetReadOnly(true);
    // Binding the same field again makes the box take up the flag that was set on the field after
    // the first binding.
    edit->SetDataField(QStringLiteral("supplier"));
    EXPECT_TRUE(edit->isReadOnly());
    data.orders.Close();
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), QString());
}

TEST(DBEdit, MaskedCodesShowTheirSeparatorsAndStoreTheCode)
{
    OrdersFixture data;
    // In the string the doubled backslash is a single one, which makes the dash a literal of the
    // mask. The 0 in the second part keeps literals out of the stored value, so ABC-1234567 on
    // screen is ABC1234567 in the field.
    data.orders.FieldByName("supplier").SetEditMask(QStringLiteral("AAA\\-AAAAAAA;0;_"));
    Form form;
    auto* edit = form.add<TDBEdit>(data.source, "supplier");
    form.show();
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString(QStringLiteral("ABC1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABC-1234567"));
    edit->setFocus();
    edit->setCursorPosition(0);
    // Typing in a masked box overwrites: XY at position 0 replaces AB and leaves C and the digits,
    // which gives XYC1234567 in the field.
    QTest::keyClicks(edit, QStringLiteral("XY"));
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("XYC1234567"));
}

TEST(DBEdit, ARefusedValueKeepsTheUserInTheControl)
{
    OrdersFixture data;
    // The handler sees the new value through the field while it is being checked. Throwing rejects
    // that value, and the field is left with S1.
    data.orders.FieldByName("supplier").OnValidate = [](TField& field) {
        if (field.AsString() == QLatin1String("BAD"))
            throw Exception(QStringLiteral("Vendor does not exist!"));
    };
    Form form;
    auto* edit = form.add<TDBEdit>(data.source, "supplier");
    form.show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("BAD"));
    // The program's application object hands the exception to its handler.
    EXPECT_THROW(form.other->setFocus(), Exception);
    // Pending events run before the focus is checked, so a focus change still waiting in the queue
    // has taken place by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S1"));
    EXPECT_TRUE(edit->hasFocus());
    // The refused text stays for the user to correct, although the field still holds S1; Escape
    // then gives it up.
    EXPECT_EQ(edit->text(), QStringLiteral("BAD"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("S1"));
}

// Leaving a box by a Tab the user presses writes what was typed; the window
// passing the focus on by a Tab nobody pressed (while it is maximised or
// restored) writes nothing, and the box keeps the pending change.
TEST(DataAwareControls, OnlyATabPressedLeavesABox)
{
    OrdersFixture data;
    Form form;
    auto* edit = form.add<TDBEdit>(data.source, "supplier");
    auto* date = form.add<TDBDateEdit>(data.source, "podate");
    form.show();
    // Each control brings its own way of being changed, so the same steps can run for a text box
    // and a date box.
    struct Case {
        QWidget* control;
        std::function<void()> type;
        const char* field;
        QString written;
    };
    const Case cases[] = {
        { edit, [edit] { edit->selectAll(); QTest::keyClicks(edit, QStringLiteral("V9")); }, "supplier",
            QStringLiteral("V9") },
        { date, [date] { date->setDate(QDate(2024, 2, 29)); }, "podate", QStringLiteral("2024-02-29") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString before = data.orders.FieldByName(c.field).AsString();
        c.control->setFocus();
        c.type();
        // The reason says Tab but no key was pressed, which is how the focus moves when the window
        // passes it on by itself.
        form.other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(data.orders.FieldByName(c.field).AsString(), before);
        // The change is not entered again, so what the real Tab writes below must be the one kept
        // pending.
        c.control->setFocus();
        // Tab moves through the parts of a date before it leaves.
        for (int part = 0; part < 4 && QApplication::focusWidget() == c.control; ++part)
            QTest::keyClick(c.control, Qt::Key_Tab);
        // The loop above stops once the focus has moved, so a box that leaves on the first Tab
        // gets one press and no box gets more than four.
        EXPECT_NE(QApplication::focusWidget(), c.control);
        // Ten characters are the length of a date such as 2024-02-29, so a time part after it is
        // cut off. V9 is shorter and is compared whole.
        EXPECT_EQ(data.orders.FieldByName(c.field).Value().toString().left(10), c.written);
    }
}

TEST(DBChoices, ChoicesAreWrittenAtOnce)
{
    OrdersFixture data;
    Form form;
    auto* committed = form.add<TDBCheckBox>(data.source, "committed");
    auto* vendorFlag = form.add<TDBCheckBox>(data.source, "supplier");
    // Semicolons separate the values that count as checked. The first order has S1, so the box
    // starts checked; unchecking writes S0.
    vendorFlag->ValueChecked = QStringLiteral("S1;V1");
    vendorFlag->ValueUnchecked = QStringLiteral("S0");
    vendorFlag->SetDataField(QStringLiteral("supplier")); // shows the field again with the values
    auto* radio = form.add<TDBRadioGroup>(data.source, "supplier");
    radio->SetItems({ "Vendor one", "Vendor two" });
    // Values pair with items by position: the button "Vendor two" stands for S2.
    radio->SetValues({ "S1", "S2" });
    auto* combo = form.add<TDBComboBox>(data.source, "qty");
    // The tab character parts the text shown from the value stored, so choosing "LIFO" writes 3.
    combo->SetItems({ "Avg Cost\t1", "Std Cost\t2", "LIFO\t3" });
    form.show();

    committed->setText(QStringLiteral("Committed"));
    vendorFlag->setText(QStringLiteral("Preferred vendor"));
    radio->setTitle(QStringLiteral("Vendor"));
    CaptureForReview(form.window, QStringLiteral("DataAwareChoices"));
    EXPECT_FALSE(committed->isChecked());
    EXPECT_TRUE(vendorFlag->isChecked());
    EXPECT_EQ(radio->ItemIndex(), 0);
    EXPECT_EQ(combo->currentIndex(), -1) << "qty 0 is no item";

    committed->click();
    EXPECT_EQ(data.orders.State(), TDataSetState::dsEdit);
    EXPECT_TRUE(data.orders.FieldByName("committed").AsBoolean());
    // The check box and the radio group share the supplier field, so writing S0 through one also
    // updates the other.
    vendorFlag->click();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S0"));
    EXPECT_EQ(radio->ItemIndex(), -1) << "S0 is none of the group's values";
    radio->findChildren<QRadioButton*>()[1]->click();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S2"));
    combo->setCurrentIndex(2);
    // Qt emits activated when a user picks an item, not when the index is set by code, so the test
    // sends the signal itself.
    Q_EMIT combo->activated(2);
    EXPECT_EQ(data.orders.FieldByName("qty").AsInteger(), 3);
    data.orders.Post();
    data.orders.Next();
    // The second order has supplier S2, the second value of the group, so moving to it selects
    // index 1.
    EXPECT_EQ(radio->ItemIndex(), 1);
    EXPECT_EQ(combo->currentIndex(), -1);

    data.orders.FieldByName("supplier").SetReadOnly(true);
    // The field is bound again so that the group notices its read-only flag and disables the
    // buttons.
    radio->SetDataField(QStringLiteral("supplier"));
    EXPECT_FALSE(radio->findChildren<QRadioButton*>()[0]->isEnabled());
}

TEST(DBDateEdit, BlankAndTypedDates)
{
    OrdersFixture data;
    Form form;
    auto* date = form.add<TDBDateEdit>(data.source, "podate");
    form.show();
    EXPECT_FALSE(date->Value().isValid()) << "no date shows blank";
    EXPECT_EQ(date->text().trimmed(), QString());

    date->setFocus();
    date->setDate(QDate(2024, 2, 29));
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("podate").AsDate(), QDate(2024, 2, 29));

    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_TRUE(date->calendarWidget()->isVisible()) << "F4 opens the calendar";
    // The calendar pops up in a window of its own, which is hidden before the box gets keys again.
    date->calendarWidget()->window()->hide();

    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    // Return commits the emptied box while it keeps the focus, and a blank date is stored as null.
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_TRUE(data.orders.FieldByName("podate").IsNull());
}

TEST(DBMemo, PlainAndRichNotes)
{
    OrdersFixture data;
    Form form;
    auto* memo = form.add<TDBMemo>(data.source, "note");
    // Both controls show the same note field, so what one writes can be checked in the other.
    auto* rich = form.add<TDBRichEdit>(data.source, "note");
    form.show();

    memo->setFocus();
    memo->setPlainText(QStringLiteral("Deliver to gate 2\nCall first"));
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("note").AsString(), QStringLiteral("Deliver to gate 2\nCall first"));
    EXPECT_EQ(rich->PlainText(), QStringLiteral("Deliver to gate 2\nCall first"))
        << "plain text shows as it is";

    rich->setFocus();
    rich->setHtml(QStringLiteral("<p><b>Urgent</b> order</p>"));
    form.other->setFocus();
    const QString stored = data.orders.FieldByName("note").AsString();
    EXPECT_TRUE(IsStoredRichText(stored));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<html><body>")))
        << "stored compactly: " << stored.toStdString();
    // The stored text carries markup; PlainTextOf gives back the words alone.
    EXPECT_EQ(PlainTextOf(stored), QStringLiteral("Urgent order"));
    EXPECT_EQ(memo->toPlainText(), stored) << "the memo shows what is stored";

    // Formatted text that would not fit is refused, never cut.
    rich->setFocus();
    // The 3000 letters together with their markup are more than the note field takes.
    rich->setHtml(QStringLiteral("<p><b>") + QString(3000, QLatin1Char('x')) + QStringLiteral("</b></p>"));
    EXPECT_THROW(form.other->setFocus(), Exception);
    EXPECT_EQ(data.orders.FieldByName("note").AsString(), stored);
    rich->setFocus();
    // A text that fits replaces the refused one, so the focus can leave the box without another
    // exception.
    rich->setHtml(QStringLiteral("short"));
    form.other->setFocus();
}

// A date is typed whole, as a clerk types it, into a blank box, over a date or
// after emptying the box, and Tab leaves the box with it.
TEST(DBDateEdit, TypedDatesWithEitherSeparatorAndTabLeaves)
{
    // The date format is shared by the whole program, so the old one is kept here and put back at
    // the end for other tests.
    const QString format = FormatSettings::ShortDateFormat();
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    OrdersFixture data;
    Form form;
    auto* date = form.add<TDBDateEdit>(data.source, "podate");
    form.show();
    // Blank starts from an empty field, Dated from a stored date, and Emptied from a stored date
    // deleted in the box before typing.
    enum class Start { Blank, Dated, Emptied };
    struct Case {
        Start start;
        const char* typed;
        QDate expected;
    };
    const QDate december16(2026, 12, 16);
    const Case cases[] = {
        { Start::Blank, "12-16-2026", december16 },
        { Start::Blank, "12/16/2026", december16 },
        { Start::Blank, "12162026", december16 },
        { Start::Dated, "12/16/2026", december16 },
        { Start::Dated, "1.5.26", QDate(2026, 1, 5) },
        { Start::Emptied, "12-16-2026", december16 },
        { Start::Emptied, "2/29/2024", QDate(2024, 2, 29) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        data.orders.Edit();
        // March 1, 2025 is none of the expected dates, so a date left over from the setup cannot
        // pass for the typed one.
        data.orders.FieldByName("podate").SetAsDate(c.start == Start::Blank ? QDate() : QDate(2025, 3, 1));
        data.orders.Post();
        date->setFocus();
        if (c.start == Start::Emptied) {
            date->selectAll();
            QTest::keyClick(date, Qt::Key_Delete);
            EXPECT_EQ(date->text().trimmed(), QString());
        }
        QTest::keyClicks(date, QLatin1String(c.typed));
        // Nothing is selected beforehand in the Dated cases, yet the typed text replaces the old
        // date and is not added to it.
        EXPECT_EQ(date->text(), QLatin1String(c.typed)) << "shown as typed";
        // After typing, a single Tab leaves the box and does not step through the parts of the
        // date.
        QTest::keyClick(date, Qt::Key_Tab);
        EXPECT_FALSE(date->hasFocus()) << "Tab leaves the box";
        EXPECT_EQ(data.orders.FieldByName("podate").AsDate(), c.expected);
        // On leaving, the text is rewritten in the set format: 1.5.26 is read as month 1, day 5,
        // year 2026 and shows as 01/05/2026.
        EXPECT_EQ(date->text(), c.expected.toString(QStringLiteral("MM/dd/yyyy")));
    }

    // What reads as no date is refused and the date stays.
    date->setFocus();
    // There is no month 13 and no day 45, so leaving throws and Value still gives the date of the
    // last case.
    QTest::keyClicks(date, QStringLiteral("13/45/2026"));
    EXPECT_THROW(form.other->setFocus(), Exception);
    EXPECT_EQ(date->Value(), QDate(2024, 2, 29));
    FormatSettings::SetShortDateFormat(format);
}

// The calendar of a blank box opens on today, and opening it picks nothing.
TEST(DBDateEdit, ABlankBoxsCalendarOpensOnToday)
{
    OrdersFixture data;
    Form form;
    auto* date = form.add<TDBDateEdit>(data.source, "podate");
    form.show();
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    ASSERT_TRUE(date->calendarWidget()->isVisible());
    EXPECT_EQ(date->calendarWidget()->selectedDate(), QDate::currentDate());
    // Hiding the popup without clicking a day must leave the box blank, even though today was
    // highlighted.
    date->calendarWidget()->window()->hide();
    EXPECT_FALSE(date->Value().isValid());
}

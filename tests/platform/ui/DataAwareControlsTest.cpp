#include "platform/ui/DBEdit.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "tests/platform/ui/OrdersFixture.h"

using uitest::OrdersFixture;

namespace {

struct Form {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    Form()
    {
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(other);
    }
    template <typename Control>
    Control* add()
    {
        auto* control = new Control(&window);
        window.layout()->addWidget(control);
        return control;
    }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

}

TEST(DBEdit, ShowsTheCurrentRecordAndWritesWhatIsTyped)
{
    OrdersFixture data;
    Form form;
    auto* edit = form.add<TDBEdit>();
    edit->SetDataSource(&data.source);
    edit->SetDataField(QStringLiteral("supplier"));
    form.show();
    EXPECT_EQ(edit->text(), QStringLiteral("S1"));
    data.orders.Next();
    EXPECT_EQ(edit->text(), QStringLiteral("S2"));

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("V9"));
    EXPECT_EQ(data.orders.State(), TDataSetState::dsEdit) << "typing starts the edit";
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S2")) << "not written while typing";
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("V9"));
    data.orders.Post();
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
    data.orders.Post();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("W1"));
}

TEST(DBEdit, ReadOnlyWhereTheDataCannotChange)
{
    OrdersFixture data;
    Form form;
    auto* edit = form.add<TDBEdit>();
    edit->SetDataSource(&data.source);
    edit->SetDataField(QStringLiteral("supplier"));
    EXPECT_FALSE(edit->isReadOnly());
    edit->SetReadOnly(true);
    EXPECT_TRUE(edit->isReadOnly());
    edit->SetReadOnly(false);
    data.orders.FieldByName("supplier").SetReadOnly(true);
    edit->SetDataField(QStringLiteral("supplier"));
    EXPECT_TRUE(edit->isReadOnly());
    data.orders.Close();
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), QString());
}

TEST(DBEdit, MaskedCodesShowTheirSeparatorsAndStoreTheCode)
{
    OrdersFixture data;
    data.orders.FieldByName("supplier").SetEditMask(QStringLiteral("AAA\\-AAAAAAA;0;_"));
    Form form;
    auto* edit = form.add<TDBEdit>();
    edit->SetDataSource(&data.source);
    edit->SetDataField(QStringLiteral("supplier"));
    form.show();
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString(QStringLiteral("ABC1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABC-1234567"));
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("XY"));
    form.other->setFocus();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("XYC1234567"));
}

TEST(DBEdit, ARefusedValueKeepsTheUserInTheControl)
{
    OrdersFixture data;
    data.orders.FieldByName("supplier").OnValidate = [](TField& field) {
        if (field.AsString() == QLatin1String("BAD"))
            throw Exception(QStringLiteral("Vendor does not exist!"));
    };
    Form form;
    auto* edit = form.add<TDBEdit>();
    edit->SetDataSource(&data.source);
    edit->SetDataField(QStringLiteral("supplier"));
    form.show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("BAD"));
    // The program's application object hands the exception to its handler.
    EXPECT_THROW(form.other->setFocus(), Exception);
    QCoreApplication::processEvents();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("S1"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("BAD"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("S1"));
}

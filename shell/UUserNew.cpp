/*
 * Asks for one user id, turns it to upper case as it is typed and hands it to AddUser on OK.
 */
#include "shell/UUserNew.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "shell/UserAdmin.h"

TUserNew::TUserNew(TtbTable& users, QWidget* parent)
    : QDialog(parent)
    , NewUser(new QLineEdit(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , users_(users)
{
    setObjectName(QStringLiteral("UserNew"));
    setWindowTitle(QStringLiteral("Add New User"));
    NewUser->setObjectName(QStringLiteral("NewUser"));
    NewUser->setMaxLength(20);
    // textEdited reports the user's typing but not setText, so the handler does not call itself.
    connect(NewUser, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end; putting it back lets the user go on typing in the
        // middle of an id.
        const int cursor = NewUser->cursorPosition();
        NewUser->setText(text.toUpper());
        NewUser->setCursorPosition(cursor);
    });
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TUserNew::OKBtnClick);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("New User"), NewUser);
    layout->addRow(OKBtn);
}

void TUserNew::OKBtnClick()
{
    AddUser(users_, NewUser->text());
    accept();
}

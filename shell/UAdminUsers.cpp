#include "shell/UAdminUsers.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DBGrid.h"

TAdminUsers::TAdminUsers(TtbDatabase& database, QWidget* parent)
    : QDialog(parent)
    , Users(&database)
    , Grid(new TDBGrid(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("AdminUsers"));
    setWindowTitle(QStringLiteral("Users"));
    Users.SetTableName(QStringLiteral("users"));
    Users.SetReadOnly(true);
    Users.Open();
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(&DSUsers);
    Grid->SetSelected(
        { QStringLiteral("userid\t20\tUser ID"), QStringLiteral("administrator\t12\tAdministrator") });
    Grid->SetReadOnly(true);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addWidget(OKBtn, 0, Qt::AlignRight);
    resize(360, 300);
}

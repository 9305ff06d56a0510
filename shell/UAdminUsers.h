#pragma once
// "Users": the read-only list of user ids and their administrator mark,
// opened modally from the About box's "&User Info".

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TDBGrid;
class QPushButton;

class TAdminUsers final : public QDialog {
    Q_OBJECT
public:
    // Opens its own read-only view of USERS on database (GFDATA).
    explicit TAdminUsers(TtbDatabase& database, QWidget* parent = nullptr);

    TtbTable Users;
    TDataSource DSUsers { &Users };
    TDBGrid* Grid = nullptr;
    QPushButton* OKBtn = nullptr;
};

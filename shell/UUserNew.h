#pragma once
// "Add New User": one upper-case entry and OK (AddUser).

#include <QDialog>

class QLineEdit;
class QPushButton;
class TtbTable;

class TUserNew final : public QDialog {
    Q_OBJECT
public:
    // users: the open users table of "User Settings".
    explicit TUserNew(TtbTable& users, QWidget* parent = nullptr);

    // OK: adds the typed user (nothing for a blank or existing id) and closes
    // with OK in every case.
    void OKBtnClick();

    QLineEdit* NewUser = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    TtbTable& users_;
};

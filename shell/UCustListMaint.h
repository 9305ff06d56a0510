#pragma once
// "Custom List Maintenance": the values offered for an order-line or
// receipt-line user field (PODUSER1, PODUSER2, RECUSER1, RECUSER2), edited in
// a grid with a navigator. A value the file refuses is not stored and the
// user is told so.

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TDBGrid;
class TDBNavigator;

class TCustListMaint final : public QDialog {
    Q_OBJECT
public:
    // list: "poduser1", "poduser2", "recuser1" or "recuser2".
    TCustListMaint(TtbDatabase& database, const QString& list, QWidget* parent = nullptr);

    TtbTable List;
    TDataSource DSList { &List };
    TDBGrid* Grid = nullptr;
    TDBNavigator* Navigator = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int gridHelp_ = 0;
};

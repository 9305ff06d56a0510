#pragma once
// TSearchDlg ("Search"): finds an order for the order inquiry. Its own list
// of the orders (searchtbl) sorted by the "Search by" key; each change of the
// "Search for" text moves the list to the first order whose key begins with
// it (letter case ignored). OK leaves the chosen order's number in
// SearchPONumber.

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QComboBox;
class QLineEdit;
class TDBGrid;
class TtbDatabase;

// The order chosen by the last OK.
extern QString SearchPONumber;

class TSearchDlg final : public QDialog {
    Q_OBJECT
public:
    // Opens searchtbl on database on the first order in order-number order.
    explicit TSearchDlg(TtbDatabase& database, QWidget* parent = nullptr);

    // The text changed: the list moves (an empty text to the first order).
    void SearchTextChanged();
    // "Search by" changed: the list is sorted by that key.
    void SearchIndexChanged();
    void OKClick();

    TtbTable searchtbl;
    TDataSource dssearchtbl { &searchtbl };
    QLineEdit* Edit = nullptr;
    TDBGrid* SearchGrid = nullptr;
    QComboBox* SearchIndex = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

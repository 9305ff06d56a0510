#pragma once
// The child window of a company setup list: one table of the data folder in
// the list editor (data/forms/ListEditor), a caption, a place and a help
// topic. The window opens the table with its rules attached by the subclass
// and, when it closes, lets the subclass decide about a row still pending
// (Closing); a refusal there keeps the window open with its message.

#include <QPoint>
#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TListEditor;

class TSetupListWindow : public QWidget {
    Q_OBJECT
public:
    ~TSetupListWindow() override;

    TtbTable Table;
    TDataSource DSTable { &Table };
    TListEditor* Editor = nullptr;

protected:
    // tableName: the logical file; the table is opened by Open once the
    // subclass has attached its rules.
    TSetupListWindow(TtbDatabase& database, const QString& tableName, const QString& caption, int helpContext,
        QWidget* parent);
    void Open();
    // What closing does with a pending row; default: nothing stored, the
    // pending row dropped.
    virtual void Closing();
    void closeEvent(QCloseEvent* event) override;
};

#pragma once
// The company's pick lists of the order header: FOB points (POFOB,
// "MaintainFOB") and ship-via texts (POSHPVIA, "MaintainShipVia"), edited
// modally from order entry. Closing stores an entry being edited when its
// text, trimmed, is not empty; an empty new entry is dropped. Deleting asks
// nothing.

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TListEditor;

class TMaintainPickList : public QDialog {
    Q_OBJECT
public:
    TtbTable List;
    TDataSource DSList { &List };
    TListEditor* Editor = nullptr;

    void done(int result) override;

protected:
    // table: "pofob" or "poshpvia"; field its one column.
    TMaintainPickList(TtbDatabase& database, const QString& table, const QString& field,
        const QString& caption, int width, int helpContext, int gridHelp, QWidget* parent);

private:
    QString field_;
};

class TMaintainFOB final : public TMaintainPickList {
    Q_OBJECT
public:
    explicit TMaintainFOB(TtbDatabase& database, QWidget* parent = nullptr);
};

class TMaintainShipVia final : public TMaintainPickList {
    Q_OBJECT
public:
    explicit TMaintainShipVia(TtbDatabase& database, QWidget* parent = nullptr);
};

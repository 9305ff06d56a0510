#pragma once
// TRACodes: "Return Type Maintenance", the child window that keeps the
// company's return types (RACODE): a name the grid upper-cases and whether
// the vendor is to credit lines of that type. A new window on every choice.

#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QToolBar;
class TDBGrid;

class TRACodes final : public QWidget {
    Q_OBJECT
public:
    // Opens RACODE on the central data module's database. Throws what
    // opening the table throws.
    explicit TRACodes(QWidget* parent = nullptr);
    ~TRACodes() override;

    // The tool bar's buttons, callable without clicking.
    void AddClick();
    // "Are you sure you want to delete this return type?" (OK/Cancel).
    void DeleteClick();
    void FinishClick();

    TtbTable RACodes;
    TDataSource dsRACodes { &RACodes };
    TDBGrid* Grid = nullptr;
    QToolBar* Tools = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

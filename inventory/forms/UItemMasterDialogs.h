#pragma once
// The small dialogs of the item master: the standard units of measure
// (Tuommaint), the equipment cost-code picker (TeqCostCodeLookup) and the
// purge of an item's expired vendor contracts (TPurgeContracts).

#include <QDialog>

#include "data/host/forms/TwoViewLookup.h"
#include "platform/db/DataSource.h"

class QDateEdit;
class TDBGrid;
class TtbDatabase;
class TtbTable;

// "Units of Measure Maintenance": the standard units, edited in place; an
// empty list is first filled from the units of all items.
class Tuommaint final : public QDialog {
    Q_OBJECT
public:
    Tuommaint(TtbTable& standardUnits, QWidget* parent = nullptr);

    TDBGrid* Grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TtbTable& units_;
    TDataSource source_;
};

// "Equipment Cost Code Lookup": the host's equipment cost codes or its
// standard equipment cost codes, sought as typed and right-justified.
class TeqCostCodeLookup final : public TTwoViewLookup {
    Q_OBJECT
public:
    explicit TeqCostCodeLookup(QWidget* parent = nullptr);

    // Offers only the standard list (the item master's default code).
    void FixOnStandardCodes();

    QString ChosenCode;
    QString ChosenDescription;

    void done(int result) override;

private:
    TDataSource equipmentCodes_;
};

// "Purge Expired Contracts": deletes the item's contracts that ended on or
// before a date.
class TPurgeContracts final : public QDialog {
    Q_OBJECT
public:
    TPurgeContracts(TtbDatabase& database, const QString& item, QWidget* parent = nullptr);

    void BtnSaveClick();

    QDateEdit* PurgeDate = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TtbDatabase& database_;
    QString item_;
};

#pragma once
// TAddCharges: "Addon Setup", the list of add-on charge codes with their
// descriptions, GL accounts and default cost codes. Created anew on every
// choice of "A&ddons ..."; the rules live in AddChargesData.

#include <memory>

#include <QWidget>

#include "invoices/AddChargesData.h"

class TDBGrid;

class TAddCharges final : public QWidget {
    Q_OBJECT
public:
    // Opens the host lists and the codes; throws what opening throws.
    explicit TAddCharges(QWidget* parent = nullptr);
    ~TAddCharges() override;

    AddChargesData& Data() { return data_; }
    TDBGrid* Grid = nullptr;

protected:
    // A code that cannot be stored keeps the window open unless the user
    // discards it.
    void closeEvent(QCloseEvent* event) override;

private:
    AddChargesData data_;
};

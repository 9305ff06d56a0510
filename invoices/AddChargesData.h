#pragma once
// The add-on charge codes (ADDCHG) and their rules, apart from the window
// TAddCharges: a code is required and never changes once stored, the account
// is a host GL account kept in the host's 25-character key form and is
// required, the default cost code is a host standard cost code.

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

class AddChargesData final {
public:
    // Prepares the codes table and its handlers; opens nothing.
    explicit AddChargesData(TtbDatabase& database);
    AddChargesData(const AddChargesData&) = delete;
    AddChargesData& operator=(const AddChargesData&) = delete;

    TtbTable Codes;
    TDataSource dsCodes { &Codes };

    void Open();
    // "Add new record".
    void AddNew();
    // "Delete line": asks "Are you sure you want to delete this record?"; on
    // Yes a new, unstored code is discarded and a stored one deleted.
    void DeleteLine();
    // Closing: a code being edited is stored. When it cannot be, the refusal
    // is shown and the user chooses: discard the change (true, the window
    // closes) or stay (false). Closes the table when the window may close.
    bool CloseDown();

private:
    void codeValidate(TField& field);
    void accountValidate(TField& field);
    void accountChange(TField& field);
    void costcodeValidate(TField& field);
    void costcodeChange(TField& field);
    void BeforePost(TDataSet& codes);

    QString foundCostCode_;
};

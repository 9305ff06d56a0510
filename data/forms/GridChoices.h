#pragma once
// The drop-down lists of the entry grids' code columns (extras, equipment
// cost codes, accounts, tax groups, units, locations, ...), shared by the
// order, receipt and invoice line grids.

#include <functional>
#include <memory>

#include "platform/ui/GridDelegate.h"

class TDataSet;
class TtbTable;

// The entries of a drop-down read from a table of a ledger: code and, when
// there is one, " - " + its description; keep, when given, filters the rows.
// The rows are read through a table of their own, so the shared table's
// position and ranges stay as they were.
ListChoices TableChoices(const TtbTable& shared, const char* codeField, const char* descriptionField,
    const std::function<bool(const TDataSet&)>& keep = {});

// The units a line may order item in: the item's units (QZDM's UOM2), its
// code matched whatever its case and blanks; none for a blank item.
ListChoices ItemUnitChoices(const QString& item);

// While its list is open, typing into a list of host keys fills the key from
// the right, the way the host stores it; a code as long as its key types as
// usual. With blankStartsAfresh a typed blank begins a new code: the text is
// emptied before the blank enters it.
void TypeRightJustified(ListColumnEditor& editor, int codeLength, int keyWidth, bool blankStartsAfresh);

// A list whose typed text is held in upper case, for host codes the host
// keeps so (tax groups when the host's code format asks for it): the list
// is the given one, its edit box upper-cases what is typed.
class UpperCaseListEditor final : public GridColumnEditor {
public:
    explicit UpperCaseListEditor(std::shared_ptr<ListColumnEditor> list);
    QWidget* Create(QWidget* parent) override;
    void Load(QWidget* editor, const QString& value) override;
    QString Value(QWidget* editor) const override;
    bool DropsDown() const override { return true; }

private:
    std::shared_ptr<ListColumnEditor> list_;
};

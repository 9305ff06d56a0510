#pragma once
// TCONoteSelect ("Note Selection") of change-order entry: which of the four
// notes to open. The caller reads NoteIndex after OK (0 to 3, in the order of
// the entries); double click is OK and Esc Cancel.

#include "data/forms/UPONoteSelect.h"

class TCONoteSelect final : public TPONoteSelect {
    Q_OBJECT
public:
    enum Entry { ChangeOrderNote, ChangeOrderLineNote, OrderHeaderNote, OrderLineNote };
    explicit TCONoteSelect(QWidget* parent = nullptr);
};

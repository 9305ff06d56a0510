#pragma once
// TPOInqNoteSelect ("Note Selection"): the order inquiry's choice of note.
// The caller reads NoteIndex after OK.

#include "data/forms/UPONoteSelect.h"

class TPOInqNoteSelect final : public TPONoteSelect {
    Q_OBJECT
public:
    enum Entry { OrderHeaderNote, OrderLineNote, ChangeOrderNote, ChangeOrderLineNote };
    explicit TPOInqNoteSelect(QWidget* parent = nullptr);
};

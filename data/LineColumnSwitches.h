#pragma once
// The company's switches (CONTROL) that choose which line columns an inquiry
// shows before the user has a layout of their own: item code, job codes,
// account, retainage, delivery date and equipment codes.

class TtbDatabase;

struct LineColumnSwitches {
    bool item = false; // POItemFlag
    bool job = false; // POJobFlag
    bool account = false; // POGLFlag
    bool retainage = false; // PORetentions
    bool deliveryDate = false; // PODelDates
    bool equipment = false; // POEquipment
};

// The switches of the CONTROL record of database; all off without one.
LineColumnSwitches ReadLineColumnSwitches(TtbDatabase& database);

#pragma once
// The hourglass: the wait cursor for the lifetime of the object, back to the
// previous cursor when it ends (also when an exception leaves the scope).
// Nested hourglasses are fine.

class HourglassCursor final {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

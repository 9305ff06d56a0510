#pragma once
// Numbers of return authorities and of their lines. Both counters live in
// the single POCTRL record and are taken under its record lock, so two
// workstations never receive the same number.

#include <QString>

class TQZDM;

// "RA" and the last 10 characters of "000000000000" followed by number
// (1 -> "RA0000000001").
QString FormatRANumber(qint64 number);

// The next free RA number from POCTRL ranextno (below 1 counts as 1),
// skipping numbers an RA header has; the counter is left one past the number
// given. A POCTRL record held elsewhere is waited for through the control
// file's lock handler. Throws EDatabaseError when a file cannot be read or
// written.
QString NextRANumber(TQZDM& module);

// Tries made at the POCTRL record held by another workstation before the
// user is asked whether to go on.
inline constexpr int kRALineNumberTries = 10000;

// The next RA line number from POCTRL ranextlineno (0 counts as 1); the
// counter is stored raised by one at once. Only a record held elsewhere
// (status 84) is tried again; after kRALineNumberTries such tries the user
// is asked "network is busy. Try again?": No throws EAbort. Any other
// failure reaches the caller as it is.
qint64 NextRALineNo(TQZDM& module);

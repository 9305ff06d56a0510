#pragma once
// Failure on demand, for tests of rollback: the record manager fails its N-th
// write (insert, update, delete, empty) from the moment FailAtWrite is called,
// with EDatabaseError status 2, as a full disk or a lost network folder would.
// CallAtWrite runs a step of the test's own before the N-th write instead
// (a kill in the middle of a transaction).

#include <functional>

namespace FaultInjection {

// Arms the fault: the n-th write from now fails (n >= 1). Disarms after firing.
void FailAtWrite(int n);
// Arms step to run before the n-th write from now (n >= 1), which then goes
// on unless step throws. Disarms after firing.
void CallAtWrite(int n, std::function<void()> step);
// Disarms a fault that has not fired.
void Clear();

}

namespace db {
// Called by the store before every write; throws when the armed fault is due.
void checkInjectedFault();
}

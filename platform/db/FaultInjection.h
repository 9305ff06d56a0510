#pragma once
// Failure on demand, for tests of rollback: the record manager fails its N-th
// write (insert, update, delete, empty) from the moment FailAtWrite is called,
// with EDatabaseError status 2, as a full disk or a lost network folder would.

#include <functional>

namespace FaultInjection {

// Arms the fault: the n-th write from now fails (n >= 1). Disarms after firing.
void FailAtWrite(int n);
// Runs action just before the n-th write from now (n >= 1), once: a test
// that ends its own process in the middle of a transaction.
void RunAtWrite(int n, std::function<void()> action);
// Disarms a fault or action that has not fired.
void Clear();

}

namespace db {
// Called by the store before every write; throws when the armed fault is due.
void checkInjectedFault();
}

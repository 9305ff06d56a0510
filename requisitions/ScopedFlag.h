#pragma once
// A mode flag of the requisition rules raised for the length of a scope and
// put back as it was on leaving it, also when the scope ends by an exception.

struct ScopedFlag {
    bool& flag;
    bool previous;
    explicit ScopedFlag(bool& f)
        : flag(f)
        , previous(f)
    {
        flag = true;
    }
    ~ScopedFlag() { flag = previous; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
};

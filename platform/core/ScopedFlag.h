#pragma once
// A mode flag set for the length of a scope and put back as it was on every
// way out, an exception included. Putting back (rather than clearing) keeps
// an outer scope's setting when scopes of one flag nest.

class ScopedFlag final {
public:
    explicit ScopedFlag(bool& flag, bool value = true)
        : flag_(flag)
        , previous_(flag)
    {
        flag_ = value;
    }
    ~ScopedFlag() { flag_ = previous_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool previous_;
};

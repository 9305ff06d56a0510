#pragma once
// A scope that defers a data set's followers (TDataSet::DeferFollowers): a
// run that moves a master record by record, reading only the master, spares
// its details and controls a refresh at every move.

class TDataSet;

class FollowersDeferred final {
public:
    explicit FollowersDeferred(TDataSet& dataSet);
    // Leaving normally passes on the move owed; leaving on an exception only
    // ends the deferral, that exception being the one reported.
    ~FollowersDeferred() noexcept(false);
    FollowersDeferred(const FollowersDeferred&) = delete;
    FollowersDeferred& operator=(const FollowersDeferred&) = delete;

private:
    TDataSet& dataSet_;
    int unwinding_;
};

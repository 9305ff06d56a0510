#include "platform/db/FollowersDeferred.h"

#include <exception>

#include "platform/db/DataSet.h"

FollowersDeferred::FollowersDeferred(TDataSet& dataSet)
    : dataSet_(dataSet)
    , unwinding_(std::uncaught_exceptions())
{
    dataSet_.DeferFollowers();
}

FollowersDeferred::~FollowersDeferred() noexcept(false)
{
    if (std::uncaught_exceptions() <= unwinding_) {
        dataSet_.ResumeFollowers();
        return;
    }
    try {
        dataSet_.ResumeFollowers();
    } catch (const std::exception&) {
        // The deferral is over; the failure being unwound is the one reported.
    }
}

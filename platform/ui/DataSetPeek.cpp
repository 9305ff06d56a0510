#include "platform/ui/DataSetPeek.h"

#include <utility>

#include "platform/db/DataSet.h"

namespace {

int peekDepth = 0;

// Holds back the data set's scroll events and notifications for its lifetime.
class QuietScroll final {
public:
    explicit QuietScroll(TDataSet& dataSet)
        : dataSet_(dataSet)
        , beforeScroll_(std::exchange(dataSet.BeforeScroll, nullptr))
        , afterScroll_(std::exchange(dataSet.AfterScroll, nullptr))
    {
        ++peekDepth;
        dataSet_.DisableControls();
    }
    ~QuietScroll()
    {
        dataSet_.BeforeScroll = std::move(beforeScroll_);
        dataSet_.AfterScroll = std::move(afterScroll_);
        // Enabling sends one "changed" notice, which must find the flag set.
        dataSet_.EnableControls();
        --peekDepth;
    }
    QuietScroll(const QuietScroll&) = delete;
    QuietScroll& operator=(const QuietScroll&) = delete;

private:
    TDataSet& dataSet_;
    TDataSet::TDataSetNotifyEvent beforeScroll_;
    TDataSet::TDataSetNotifyEvent afterScroll_;
};

void returnTo(TDataSet& dataSet, const TBookmark& bookmark, int recNo, bool eof, bool bof)
{
    // Nothing changed while peeking: the record is where it was.
    if (dataSet.BookmarkValid(bookmark))
        dataSet.GotoBookmark(bookmark, recNo);
    else if (recNo > 0)
        dataSet.SetRecNo(recNo);
    // A step beyond the end (or the beginning) does not move; it only sets
    // the flag a loop over the records tests.
    if (eof)
        dataSet.Next();
    else if (bof)
        dataSet.Prior();
}

}

bool PeekInProgress() { return peekDepth > 0; }

int PeekRecords(TDataSet& dataSet, int first, int count, const std::function<void(int position)>& visit)
{
    if (!dataSet.Active() || dataSet.State() != TDataSetState::dsBrowse || count <= 0 || first < 0
        || first >= dataSet.RecordCount())
        return 0;
    const QuietScroll quiet(dataSet);
    const TBookmark bookmark = dataSet.GetBookmark();
    const int recNo = dataSet.RecNo();
    const bool eof = dataSet.Eof();
    const bool bof = dataSet.Bof();
    int visited = 0;
    try {
        dataSet.SetRecNo(first + 1);
        for (;;) {
            visit(first + visited);
            ++visited;
            if (visited == count || dataSet.MoveBy(1) == 0)
                break;
        }
    } catch (...) {
        returnTo(dataSet, bookmark, recNo, eof, bof);
        throw;
    }
    returnTo(dataSet, bookmark, recNo, eof, bof);
    return visited;
}

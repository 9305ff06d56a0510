#pragma once
// The refusals and questions of Open, Post and Delete on a stock batch list,
// the same for issue, transfer and stock receipt batches. Only issue batches
// can be Reserved or Partially Posted: such a batch is refused on Open until
// unreserved and may still be posted. A refusal changes nothing; the batch
// data set's current record is the batch.

#include <QString>

class TDataSet;

namespace inventory {

struct StockBatchCommands {
    // Issue batches: Reserved refused on Open; Reserved and Partially Posted post.
    bool reservable = false;
    // The words of the Post question before the batch number ("Post stock issues batch No ").
    QString postQuestion;
};

// Open: refused for Posted, Deleted (and Reserved) batches; a claimed batch
// asks first. Going on claims the batch (`locked` set and stored): true.
bool ClaimStockBatchToOpen(TDataSet& batches, const StockBatchCommands& commands);

// Post: refused for Posted and Deleted batches, silent for a status that
// cannot post; true when the user said Yes to the question.
bool ConfirmStockBatchPost(const TDataSet& batches, const StockBatchCommands& commands);

// Delete: a claimed batch asks first, a Posted one is refused; true when the
// user said Yes to "Are you sure you want to delete Batch ...?".
bool ConfirmStockBatchDelete(const TDataSet& batches);

}

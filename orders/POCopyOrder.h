#pragma once
// Copying the lines of one order into the order on screen ("Cop&y"): every
// line of the source order is appended to the current order, optionally
// repriced, with a replacement job and extra for the source's job lines; the
// header takes the totals of all its lines and a few values of the source
// header. Each line takes the source line's revised quantity (after its
// change orders); an account line keeps its account. Everything lands in one transaction of the central data module, or
// nothing does.
//
// While the lines are appended the line rules run in copy mode: a code the
// host does not know is marked "ERROR" on the new line instead of refused.

#include <functional>

#include <QString>

class POLineRules;
class TDataSet;
class TQZDM;
struct POEntryFlags;

struct CopyOrderRequest {
    QString sourceOrder;
    // Replace the job and extra of the source's job lines when not empty.
    QString job;
    QString extra;
    // Look the price of each line up again (LookupLinePrice).
    bool reprice = false;
    // Told the share done (0 to 100) after each line.
    std::function<void(int percent)> progress;
};

// The refusals of "Cop&y" for the order shown (header): committed, voided,
// without vendor, or held by its approval state under advanced approval.
// Throws Exception with the refusal's message.
void CheckCopyTarget(const TDataSet& header);

class POCopyOrder final {
public:
    // header and lines: the order on screen with its line rules attached.
    POCopyOrder(TQZDM& module, TDataSet& header, TDataSet& lines, POEntryFlags& flags, POLineRules& rules);

    // Appends the copies and updates the header. On failure the transaction
    // is rolled back, header and lines are read again (so the window shows
    // the order as stored) and "An error has occurred during copying.  Your
    // database has been rolled back." is shown; returns false then.
    bool CopyOrderLines(const CopyOrderRequest& request);

private:
    void copyLine(const TDataSet& source, const CopyOrderRequest& request);
    void copyTax(const TDataSet& source, bool reprice);
    void updateHeader(const TDataSet& sourceHeader);
    void rolledBack();

    TQZDM& module_;
    TDataSet& header_;
    TDataSet& lines_;
    POEntryFlags& flags_;
    POLineRules& rules_;
};

#pragma once
// Special processing: six one-time repairs of derived values in a data
// folder (quantities on order, receipt descriptions, accounting dates,
// received values, the split of tax), run when the central data module opens
// a folder whose sp.ver shows steps left.
//
// Each step is one transaction on the central data module's database, so
// another workstation never sees half a step and a step that fails leaves
// every file as it was. sp.ver receives its six lines only after the last
// step; a run that fails leaves it as it was, and the steps run again at the
// next start.

#include <functional>

#include <QString>
#include <QStringList>

class TQZDM;

// The six lines of a complete sp.ver, in order.
QStringList SpecialProcessingLines();

// What a run tells its window.
struct SpecialProcessingFeedback {
    std::function<void(const QString& text)> describe; // the current step's text
    std::function<void(int rows)> begin; // rows the step walks
    std::function<void()> advance; // one row walked
    std::function<void()> finish; // the step is done
};

class SpecialProcessing final {
public:
    // taxInUse: whether the host's tax interface is on (step 6 runs only then).
    SpecialProcessing(TQZDM& data, bool taxInUse, SpecialProcessingFeedback feedback = {});

    // Runs the steps from startStep (1-6) to 6, then writes sp.ver with the
    // six lines. Throws the first step's failure; that step has rolled back,
    // the later ones have not run and sp.ver is unchanged.
    void Run(int startStep);
    // One step in its own transaction. Throws Exception for a step outside
    // 1-6, and what the record manager throws (the step then rolled back).
    void RunStep(int step);

    // Writes dataFolder's sp.ver with the six lines (CR LF). Throws Exception
    // when it cannot be written; the old file then stays.
    static void WriteSpVer(const QString& dataFolder);

private:
    void CheckDetailLines();
    void CheckQuantitiesOnOrder();
    void UpdateReceiptDescriptions();
    void BuildQuantitiesByLocation();
    void UpdateAccountingDates();
    void CheckValueReceived();
    void UpdateTaxDistribution();

    void describe(const char* text);
    void begin(qint64 rows);
    void advance();
    void finish();

    TQZDM& data_;
    bool taxInUse_ = false;
    SpecialProcessingFeedback feedback_;
};

#pragma once
// The question a send asks about a delivered pending file it cannot tell
// alone whether the host took (CostSend.h tells when), and the refusal when
// the user gives no answer.

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/core/Errors.h"

// A delivered pending file the program cannot tell alone whether the host
// took, and why (reason).
struct CostSendDoubt {
    enum class Reason {
        // The host's import file still holds its lines while the journal
        // does not show them taken: an import run by hand in the host may
        // be taking them now.
        ImportMayRun,
        // The journal no longer holds what it held when the file was written.
        JournalChanged,
        // The journal held nothing when the file was written and does not
        // show it taken now.
        JournalWasEmpty,
        // The import file in the host's folder is not the one delivered from
        // it, and the journal does not show it taken.
        ImportFileReplaced,
    };

    // The file of a later send that carries the delivered one and was never
    // delivered: it goes with this send whatever the answer, less the
    // delivered file's records where it leads with them and the host took
    // them.
    struct NeverDelivered {
        int first = 0; // the sequences it accounts for
        int last = 0;
        QDateTime written; // when its send wrote it (invalid: not known)
        int records = 0;
        bool leadsWithThese = false;
    };

    QString pendingName; // the answer's key in CostSendOptions::hostTook
    QString fileName; // icexport.Txt or Eqexport.Txt
    int first = 0; // the sequences it accounts for
    int last = 0;
    QDateTime written; // when the send wrote it (invalid: not known)
    QDateTime delivered; // when Deliver wrote the import file from it (invalid: not recorded)
    int records = 0;
    QString journal; // the host's journal
    Reason reason = Reason::ImportMayRun;
    std::optional<NeverDelivered> neverDelivered;

    // The question for the user: Yes, the host took them; No, it did not
    // and no import of them runs; Cancel, nothing is sent.
    QString Question() const;
    // The refusal when there is no answer: what to check in the host.
    QString Refusal() const;
};

// The refusal of a send over a doubt (its message is Refusal()).
class CostSendDoubtful final : public Exception {
public:
    explicit CostSendDoubtful(CostSendDoubt doubt);
    const CostSendDoubt& Doubt() const { return doubt_; }

private:
    CostSendDoubt doubt_;
};

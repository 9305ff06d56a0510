/*
 * Turns a doubt over a delivered pending file into the sentences the user reads. The small helpers
 * word sequences, record counts, times and the host module. knownText joins them in a fixed order:
 * what went to the host and when, why the journal cannot settle it, then what was never delivered.
 * Question and Refusal both start from that text and differ only in their ending, so a change in a
 * helper shows in both. Nothing here reads a file or judges a doubt; the text rests on the fields
 * of CostSendDoubt alone.
 */
#include "hostexchange/CostSendDoubt.h"

#include <QDir>

#include "hostexchange/CostSend.h"

namespace costsend {

QString sequencesText(int first, int last)
{
    // First and last are equal for a file of a single send: 3 and 3 give "sequence 3", 3 and 7
    // give "sequences 3 to 7".
    return first == last ? QStringLiteral("sequence %1").arg(last)
                         : QStringLiteral("sequences %1 to %2").arg(first).arg(last);
}

// "the 40 records of sequence 3"
QString recordsText(int records, int first, int last)
{
    return records == 1 ? QStringLiteral("the record of %1").arg(sequencesText(first, last))
                        : QStringLiteral("the %1 records of %2").arg(records).arg(sequencesText(first, last));
}

// Words the file in doubt itself; the counts of neverDelivered go through the overload above.
QString recordsText(const CostSendDoubt& doubt)
{
    return recordsText(doubt.records, doubt.first, doubt.last);
}

QString capitalised(QString text)
{
    // An empty text has no first character to index, so it is returned as it came.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// An invalid time would come out as an empty string, so callers test isValid() first.
QString timeText(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

QString hostModule(const CostSendDoubt& doubt)
{
    // Any name other than the equipment file's counts as Job Cost.
    return doubt.fileName == CostSend::EquipmentFile ? QStringLiteral("Equipment")
                                                     : QStringLiteral("Job Cost");
}

// Which file was delivered and when: "The 40 records of sequence 3 went to
// icexport.Txt on 2026-12-16 14:02." Of a file whose delivery is not
// recorded, when it was sent.
QString deliveryText(const CostSendDoubt& doubt)
{
    const QString records = capitalised(recordsText(doubt));
    // The delivery time is preferred; without it the time of sending is given, and without either
    // no time at all.
    if (doubt.delivered.isValid())
        return QStringLiteral("%1 went to %2 on %3.").arg(records, doubt.fileName, timeText(doubt.delivered));
    if (doubt.written.isValid())
        return QStringLiteral("%1 sent on %2 went to %3.")
            .arg(records, timeText(doubt.written), doubt.fileName);
    return QStringLiteral("%1 went to %2.").arg(records, doubt.fileName);
}

// What the host's journal shows of them, and so why the program cannot tell
// whether the host took them.
QString journalText(const CostSendDoubt& doubt)
{
    // The path is filled in by the multi-argument arg(), which replaces all places in one pass, so
    // a "%1" within a folder name stays as it is.
    const QString journal = QDir::toNativeSeparators(doubt.journal);
    switch (doubt.reason) {
    case CostSendDoubt::Reason::JournalChanged:
        return QStringLiteral(
            "The host's journal of its %1 imports (%2) no longer holds what it held when they were "
            "sent: it was moved, emptied, replaced or cut since, and cannot show whether the host "
            "took them.")
            .arg(hostModule(doubt), journal);
    case CostSendDoubt::Reason::JournalWasEmpty:
        return QStringLiteral(
            "The host's journal of its %1 imports (%2) held nothing when they were sent, and it does "
            "not show them imported: the host may have taken them before the journal was moved, "
            "emptied or replaced, an import run in the host's %1 may be taking them now, or the "
            "host never took them.")
            .arg(hostModule(doubt), journal);
    case CostSendDoubt::Reason::ImportFileReplaced:
        return QStringLiteral(
            "%1 is no longer that file: it was replaced since, as by a copy of the export folder put "
            "back, and the host's journal of its %2 imports (%3) does not show them imported. The "
            "host's import started with them may still be taking the file it replaced.")
            .arg(doubt.fileName, hostModule(doubt), journal);
    // Leaves the switch for the return below, which also ends the function for a value outside the
    // enumeration.
    case CostSendDoubt::Reason::ImportMayRun:
        break;
    }
    return QStringLiteral(
        "%1 still holds them, and the host's journal of its %2 imports (%3) does not show them "
        "imported: an import run in the host's %2 may be taking them now.")
        .arg(doubt.fileName, hostModule(doubt), journal);
}

// What was never delivered, and so goes whatever the answer; empty when
// nothing.
QString neverDeliveredText(const CostSendDoubt& doubt)
{
    if (!doubt.neverDelivered)
        return {};
    const CostSendDoubt::NeverDelivered& later = *doubt.neverDelivered;
    QString text = capitalised(recordsText(later.records, later.first, later.last));
    if (later.written.isValid())
        text += QStringLiteral(" written on %1").arg(timeText(later.written));
    text += QStringLiteral(" never went to %1: this send sends %2")
                .arg(doubt.fileName, later.records == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    // With 40 records of sequence 3 in doubt and 55 of sequences 3 to 4 undelivered, this adds ",
    // less the 40 records of sequence 3 if the host has taken those".
    if (later.leadsWithThese)
        text += QStringLiteral(", less %1 if the host has taken %2")
                    .arg(recordsText(doubt),
                        doubt.records == 1 ? QStringLiteral("that") : QStringLiteral("those"));
    // The leading space belongs to this sentence, so that knownText can append an empty result
    // without leaving a trailing blank.
    return QLatin1Char(' ') + text + QLatin1Char('.');
}

// All the program knows of the delivered file in doubt.
QString knownText(const CostSendDoubt& doubt)
{
    return deliveryText(doubt) + QLatin1Char(' ') + journalText(doubt) + neverDeliveredText(doubt);
}
}

QString CostSendDoubt::Question() const
{
    // The last arg() binds to the literal only, not to the joined text, so percent signs in
    // knownText are not replaced.
    return costsend::knownText(*this)
        + QStringLiteral(
            "\n\nHas the host's %1 taken %2?\n\nYes: the host holds them; they are not sent again.\nNo: "
            "the host does not hold them and no import of them runs; they are sent again.\nCancel: "
            "nothing is sent.")
              .arg(costsend::hostModule(*this), costsend::recordsText(*this));
}

QString CostSendDoubt::Refusal() const
{
    return QStringLiteral("Nothing was sent. ") + costsend::knownText(*this)
        + QStringLiteral(
            " Check in the host's %1 whether it holds %2 and that no import of them runs, then send "
            "again and answer whether the host has taken them.")
              .arg(costsend::hostModule(*this), costsend::recordsText(*this));
}

// The base class is initialised before doubt_, so Refusal() reads the doubt before it is moved
// from.
CostSendDoubtful::CostSendDoubtful(CostSendDoubt doubt)
    : Exception(doubt.Refusal())
    , doubt_(std::move(doubt))
{
}

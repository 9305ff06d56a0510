#pragma once
// The flags the order entry window shares with its line rules and its commit,
// uncommit and delete actions. All are false when the window is idle; each
// action sets its own for its length (ScopedFlag).

struct POEntryFlags {
    // Lines are being appended by copy or item set, or carried values are
    // being written: field checks mark unknown codes instead of refusing them.
    bool CopyModeFlag = false;
    // The snapshot of the last stored line is being taken, or carried values
    // are being written.
    bool SnapshotFlag = false;
    // Item-set lines are being appended.
    bool AddingSetLines = false;
    // An item was entered on the line; after the line is stored its item set is offered.
    bool ItemSetPending = false;
    // Codes are being cleared or carried: no account or tax-group derivation.
    bool ClearingCodes = false;
    // A check found a code only in key form; the change handler writes the key form.
    bool ReformatPending = false;
    // The user accepted the item's default cost code for a job that lacks it.
    bool ItemCostCodeAccepted = false;
    // A commit or uncommit runs: no totals, no approval guards on line edits.
    bool Committing = false;
    // The whole order is being deleted.
    bool Deleting = false;
    // A line of the current order has been stored since the order was shown.
    bool LinePostedSinceScroll = false;
    // Header totals follow the lines; off while many lines are written at once.
    bool RecalcEnabled = true;

    // Ordinary typing (both false) or carried values being written (both true).
    bool NormalMode() const { return CopyModeFlag == SnapshotFlag; }
};

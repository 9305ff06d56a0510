#pragma once
// The shared handler of the edit, post and delete error events of the entry
// screens' tables: a record held by another workstation (status 84) is tried
// again, silently up to a program-wide count and then after asking the user;
// every other failure is reported. Look-ups that meet a store another
// workstation keeps busy are retried the same way (RetryBusyRead).

#include <chrono>
#include <initializer_list>

#include <QString>

#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"

class TtbDatabase;

// Silent retries since the last reset, one count for the whole program. Reset
// by the central data module (start, control-record posts) and order entry.
extern int LockRetryCount;

// Silent retries allowed before the user is asked: the first
// kQuickLockRetries at once, each later one after kLockRetryPause (about
// 2.5 s in all).
inline constexpr int kMaxSilentLockRetries = 10000;
inline constexpr int kQuickLockRetries = 100;
inline constexpr std::chrono::microseconds kLockRetryPause { 250 };

// Decides about a failed edit, post or delete of table.
// Status 84: below kMaxSilentLockRetries retries, counts one (pausing once
// past the quick ones), re-reads table
// when refresh is set and it is not editing, and returns daRetry; at the
// limit asks "The <description> is currently in use by another user do you
// wish to retry ..." (OK/Cancel), sets the count to 0 and returns daRetry on
// OK, daAbort on Cancel.
// Any other status: with showError, shows "An error has occurred when posting
// this <description>. ..." with the engine's text, cancels the table's pending
// changes and returns daAbort; without it returns daFail, so that the error
// travels on to the caller and the application-wide handler reports it.
// Assumes a dialog service is installed (dialogs()).
TDataAction HandleLockedRecord(
    const EDatabaseError& error, TDataSet& table, const QString& description, bool showError, bool refresh);

// An error event calling HandleLockedRecord with these settings, for
// OnEditError, OnPostError and OnDeleteError.
TDataSet::TDataSetErrorEvent LockedRecordHandler(
    const QString& description, bool showError = false, bool refresh = false);

// How a window's questions name the records of one of its files, and
// whether deletes of them are handled too.
struct RecordDescription {
    const char* file; // the store file, lower case ("itemlocs")
    const char* description; // "item location"
    bool deletes = true;
};

// Gives table, set on one of the files of descriptions (its TableName, any
// case), that file's LockedRecordHandler for post and edit errors (and
// delete errors when the description says so), neither showing the error
// nor refreshing. Throws Exception naming the file when descriptions lacks
// it: every table a run opens must have its handler.
void GuardRecordErrors(TDataSet& table, const QString& file, std::initializer_list<RecordDescription> descriptions);

// Runs read, a look-up through table, again while the store it reads is busy
// (status 84: another workstation writes it beyond the busy timeout), as
// HandleLockedRecord retries a write: silently below kMaxSilentLockRetries,
// then after asking the user; throws EAbort when the user cancels. Any other
// error travels on. Returns what read returns.
template <typename Read> auto RetryBusyRead(TDataSet& table, const QString& description, Read&& read)
{
    for (;;) {
        try {
            return read();
        } catch (const EDatabaseError& error) {
            if (error.status() != BtrieveStatus::RecordInUse)
                throw;
            if (HandleLockedRecord(error, table, description, false, false) != TDataAction::daRetry)
                throw EAbort();
        }
    }
}

// Sets database's OnStoreBusy: opening a file while another workstation keeps
// the store busy is tried again as HandleLockedRecord retries a held record,
// silently below kMaxSilentLockRetries, then asking "The data folder is
// currently in use by another user ..."; Cancel lets the error travel on.
void WaitForBusyStores(TtbDatabase& database);

class TtbTable;

// Opens table on the store file `file` (lower case) in the order of `index`
// (semicolon-separated) with that file's handler (GuardRecordErrors), for
// the tables a posting opens for its run.
void OpenGuardedTable(TtbTable& table, const char* file, const char* index, const char* description);

#pragma once
// TGFDM: the users-and-locks data module. Its database component GFDATA is a
// second component over the data folder, apart from the documents' component
// KQDATA: what it writes (document claims, sessions, posting flags) stays
// written when an operation on KQDATA rolls back, and never waits for one.
//
// Workstations coordinate only through its files:
//   USERLOCKS  one claim per document being edited or committed (DocumentLocks.h)
//   USERCURR   one row per running program (Sessions.h)
//   USERPOST   one record of flags of single-workstation screens (PostingFlags.h)
// plus the record locks behind status 84, retried by HandleLockedRecord
// (LockHandler.h).

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "data/FolderSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

class TableScope;

// The current user's limits, filled by TGFDM::LoadUserApprovalLimits.
extern double POApprovalLimit;
extern double COApprovalLimit;
extern double POCommitLimit;

class TGFDM final {
public:
    // Connects GFDATA to dataFolder (the program's data folder, which holds
    // the workstation files) and prepares the table components with their
    // handlers; no table is opened. Throws EDatabaseError status 12 when the
    // folder holds no data files.
    explicit TGFDM(const QString& dataFolder);
    ~TGFDM();
    TGFDM(const TGFDM&) = delete;
    TGFDM& operator=(const TGFDM&) = delete;

    TtbDatabase GFDATA;
    TtbTable UserLocks { &GFDATA };
    TtbTable Users { &GFDATA };
    TtbTable Group { &GFDATA };
    TtbTable Locks { &GFDATA };
    TtbTable SessLocks { &GFDATA };
    TtbTable Currusers { &GFDATA };
    TtbTable SessCurrUsers { &GFDATA };
    TtbTable RTable { &GFDATA };
    TtbTable sysjrnls { &GFDATA };

    // Fills POApprovalLimit, POCommitLimit and COApprovalLimit from the USERS
    // record of userId (found without regard to case); all three 0 when there
    // is none. Throws EDatabaseError when USERS cannot be read.
    void LoadUserApprovalLimits(const QString& userId);

    // --- document claims (DocumentLocks.cpp) ---------------------------------
    // Claims the document (type 1-5 of DocumentLocks.h, id as built there) for
    // SessionUserName. Returns nothing when this session holds the claim now
    // (new or already its own), else the session name of the holder, who is
    // running: a claim whose session is gone (SessionIsAlive) is free and
    // replaced. Atomic between workstations: the unique key on type and id
    // lets only one of two simultaneous claims in. A blank receipt number
    // claims nothing. Look-ups and writes that meet a busy store are retried
    // (LockHandler.h). Throws EDatabaseError when USERLOCKS cannot be read or
    // written.
    std::optional<QString> ClaimDocument(int documentType, const QString& documentId);
    // The running session (this one included) whose claim holds the
    // document; nothing when there is none, or only a dead session's.
    // Writes nothing. Throws EDatabaseError when USERLOCKS cannot
    // be read.
    std::optional<QString> ClaimHolder(int documentType, const QString& documentId);
    // The ids, as stored, of the documents of documentType from `from` to
    // `to` (in key order) that another running session claims: ClaimHolder
    // for a range of ids in one read. Throws EDatabaseError when USERLOCKS
    // cannot be read.
    QStringList ClaimedByOthers(int documentType, const QString& from, const QString& to);
    // ClaimDocument for the screens without messages of their own: when
    // another session holds the document, shows "The current <documentName>
    // is being processed on another workstation by user <holder>. ..." and
    // throws EAbort.
    void LockDocument(int documentType, const QString& documentId, const QString& documentName);
    // Releases this session's claim on the document; another session's claim,
    // or none, stays as it is. Throws EDatabaseError on failure.
    void UnlockDocument(int documentType, const QString& documentId);

private:
    // UserLocks opened (or re-read) for one claim or release.
    std::unique_ptr<TableScope> openClaims();
    // Positions UserLocks on the claim of the document; false when none.
    bool findClaim(int documentType, const QString& documentId);
    // Deletes the session's own claim on the document, if it holds one.
    void releaseClaim(int documentType, const QString& documentId);
    // Deletes the claim UserLocks is on; one already deleted is no error.
    void removeCurrentClaim();
    void UsersBeforePost(TDataSet& dataSet);
    static void UsersPoprefixValidate(TField& field);
};

// The one instance, created at start-up by the main window and living to the
// end of the program; null before.
extern TGFDM* GFDM;

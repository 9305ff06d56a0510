#pragma once
// Sessions: every running program registers one USERCURR row under its
// session name and keeps USERCURR open (shared) until it ends, so that the
// first workstation in is the one whose exclusive open succeeds. It also
// holds its own row's record lock until it ends: the operating system frees
// that lock when the program dies, however it dies, so a session whose lock
// is free is gone (SessionIsAlive) and its document claims are free.

#include <QString>

class TGFDM;

// Session names of one user id: the id, then the id with 1..100 appended.
inline constexpr int kMaxSessionSuffix = 100;

// When no other program has USERCURR open (the exclusive open succeeds):
// empties USERCURR and USERLOCKS and clears the ten posting flags, keeping
// USERCURR exclusive until all three are done. Then, or when another program
// is in, leaves USERCURR open shared (module.SessCurrUsers). Returns whether
// this was the first workstation. Throws EDatabaseError when a reset step
// fails (USERCURR is then open shared).
bool ResetLocksIfFirstSession(TGFDM& module);

// Registers this program's session and sets SessionUserName:
//   userId not blank: userId when no row holds it (any case), else the first
//     free of userId + "1" .. userId + "100";
//   userId blank: one more than the largest whole-number session name, at
//     least 2 (other names are skipped).
// Two programs registering at once never share a name (the unique key on the
// session name refuses the second, which takes the next). The row stays
// locked by module.SessCurrUsers until UnregisterSession or the program's
// end. Returns the name.
// Throws Exception when all hundred and one names of userId are taken;
// EDatabaseError when USERCURR cannot be written.
QString RegisterSession(TGFDM& module, const QString& userId);

// Begins this program's session on the company's data folder dataFolder:
// makes GFDM over it, resets the locks when this is the first workstation
// in (ResetLocksIfFirstSession) and registers the session under userId
// (RegisterSession). The start calls it before it creates the central data
// module, whose creation may wait for the user (special processing): a
// restore waits for every session to end, so from the registration on none
// takes the data folder from under the program. A data folder replaced
// since OpenCompanyFolders opened it (DataFolderReplacedRefusal) ends the
// session again. Throws Exception or EDatabaseError when a step fails or
// the data folder was replaced; GFDM is then as it was.
void BeginSession(const QString& dataFolder, const QString& userId);

// Deletes this session's row (any case), which frees its lock. Throws
// EDatabaseError on failure.
void UnregisterSession(TGFDM& module);

// Whether the program registered under sessionName (any case) is running:
// its USERCURR row is there and locked by it (this program's own session
// counts). Throws EDatabaseError when USERCURR cannot be read.
bool SessionIsAlive(TGFDM& module, const QString& sessionName);

// The number of registered sessions, read fresh.
int SessionCount(TGFDM& module);

#pragma once
// Failure on demand, for tests: how a network share gives a new file its
// name. Where a rename that keeps what stands at the name is not offered
// (NFS answers EINVAL), the program gives the name by a hard link and then
// removes the temporary name (platform/os/LinkSafeFiles); a kill, a failed
// or a slow removal between the two leaves the file a second name. These
// faults make the local file system behave so. Some shares lack more: no
// hard links, no rename over a file that is open, no removal of a file a
// moment after it was closed; these faults make the local file system lack
// them too.

#include <chrono>
#include <functional>

#include <QByteArray>

namespace NameGivingFaults {

struct Faults {
    // The rename that keeps what stands at the name answers EINVAL.
    bool noReplaceRenameRefused = false;
    // Runs right after the link that gave a file its name (the name, in its
    // folder): a test stops the process there.
    std::function<void(const QByteArray& name)> afterLink;
    // How many removals of a temporary name from now on fail with EIO.
    int failedRemovals = 0;
    // How long each removal of a temporary name takes (a server's round trip).
    std::chrono::milliseconds removalDelay { 0 };
    // A hard link answers EPERM.
    bool noHardLinks = false;
    // The rename that gives a file saved whole its name answers EBUSY.
    bool renameOverOpenFileRefused = false;
    // How many removals of a new file the program gave up, from now on,
    // answer EBUSY (the share still sees it open).
    int busyRemovals = 0;
};

// Arms the faults, in place of those armed before.
void Set(Faults faults);
// Disarms them all.
void Clear();

// For platform/os/LinkSafeFiles. Whether the rename is to answer EINVAL.
bool NoReplaceRenameRefused();
// Runs the test's step after a link gave name.
void AfterLink(const QByteArray& name);
// Removes the temporary name in the open folder as unlinkat does, late or
// failing as armed.
int RemoveTemporaryName(int folder, const QByteArray& temporary);
// Links as linkat does, or answers EPERM as armed.
int Link(int folder, const QByteArray& from, const QByteArray& to);
// Whether the rename of a file saved whole is to answer EBUSY.
bool RenameOverOpenFileRefused();
// Removes the given-up file in the open folder as unlinkat does, or
// answers EBUSY as armed.
int RemoveGivenUpFile(int folder, const QByteArray& name);

}

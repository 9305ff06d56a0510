#pragma once
// Failure on demand, for tests: how a network share gives a new file its
// name. Where a rename that keeps what stands at the name is not offered
// (NFS answers EINVAL), the program gives the name by a hard link and then
// removes the temporary name (platform/os/LinkSafeFiles); a kill, a failed
// or a slow removal between the two leaves the file a second name. These
// faults make the local file system behave so.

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

}

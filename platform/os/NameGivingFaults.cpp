/*
 * Keeps one set of armed faults behind a mutex and stands between the code that names files and
 * the system calls it makes for that. The yes-or-no questions and the link step read a copy of the
 * set, while the two removals count their failures down in place, so each armed failure is spent
 * once. With nothing armed, removals and links go straight to unlinkat and linkat.
 */
#include "platform/os/NameGivingFaults.h"

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace NameGivingFaults {

namespace {

    std::mutex mutex;
    Faults armed;

    // Hands out a copy, so afterLink runs with the mutex free and may itself call Set() or
    // Clear().
    Faults current()
    {
        const std::lock_guard lock(mutex);
        return armed;
    }

}

void Set(Faults faults)
{
    const std::lock_guard lock(mutex);
    armed = std::move(faults);
}

void Clear() { Set({}); }

bool NoReplaceRenameRefused() { return current().noReplaceRenameRefused; }

void AfterLink(const QByteArray& name)
{
    if (const Faults faults = current(); faults.afterLink)
        faults.afterLink(name);
}

int RemoveTemporaryName(int folder, const QByteArray& temporary)
{
    std::chrono::milliseconds delay { 0 };
    bool fail = false;
    {
        const std::lock_guard lock(mutex);
        delay = armed.removalDelay;
        if (armed.failedRemovals > 0) {
            --armed.failedRemovals;
            fail = true;
        }
    }
    // Slept with the mutex released, so a slow removal does not hold up other threads asking for
    // faults.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return ::unlinkat(folder, temporary.constData(), 0);
}

int Link(int folder, const QByteArray& from, const QByteArray& to)
{
    if (current().noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(folder, from.constData(), folder, to.constData(), 0);
}

bool RenameOverOpenFileRefused() { return current().renameOverOpenFileRefused; }

int RemoveGivenUpFile(int folder, const QByteArray& name)
{
    {
        const std::lock_guard lock(mutex);
        if (armed.busyRemovals > 0) {
            --armed.busyRemovals;
            errno = EBUSY;
            return -1;
        }
    }
    return ::unlinkat(folder, name.constData(), 0);
}

}

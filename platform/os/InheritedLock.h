#pragma once
// A lock that the programs this program starts keep until they end, so that
// every workstation can tell whether they still run: a lock of an open file
// description (Linux OFD lock) on a file of a shared folder. The program
// takes it and writes into the file what the lock stands for; each program
// it starts while a HandedOn lives inherits a copy of the descriptor. Once
// this program lets go of its own descriptor the started programs alone hold
// the lock, and the kernel drops it when the last of them ends, however it
// ends; nobody has to remember to release it. (A started program that closed
// descriptors it did not open itself would let go early; the host's programs
// do not.)
//
// The file is opened relative to its folder, opened as a shared folder is
// (through the shared folder that holds it, else on its own: a link at the
// folder's name refused), and without waiting; never through a link at its
// name, and a pipe or a file with other hard links there is refused, never
// truncated.

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

class InheritedLock final {
public:
    // Takes the lock of the file name in folder (created when missing) and
    // writes record into it. Returns nullptr when someone else holds it (a
    // program started under it that still runs, on any workstation). Throws
    // Exception naming the file when it cannot be opened, locked or written.
    static std::unique_ptr<InheritedLock> Take(
        const QString& folder, const QString& name, const QByteArray& record);
    // Takes the lock of the existing file name in folder without changing
    // it: the file stays what it is (a record the lock guards). Returns
    // nullptr when someone else holds it. Throws Exception naming the file
    // when it is missing, is not a plain file of its own or cannot be
    // locked.
    static std::unique_ptr<InheritedLock> Hold(const QString& folder, const QString& name);
    ~InheritedLock();
    InheritedLock(const InheritedLock&) = delete;
    InheritedLock& operator=(const InheritedLock&) = delete;

    // While it lives, a program started (DesktopLauncher::startProgram)
    // inherits the lock: a copy of the descriptor that is not closed on exec.
    // Made just around a start, so that nothing else started meanwhile (a
    // help page's browser) keeps the lock.
    class HandedOn final {
    public:
        explicit HandedOn(const InheritedLock& lock);
        ~HandedOn();
        HandedOn(const HandedOn&) = delete;
        HandedOn& operator=(const HandedOn&) = delete;

    private:
        int descriptor_ = -1;
    };

    // The record of the file while anyone holds its lock (this process too,
    // through another Take); nothing when nobody does or there is no file.
    // Throws Exception when the lock cannot be tested.
    static std::optional<QByteArray> HeldRecord(const QString& folder, const QString& name);

private:
    InheritedLock(QString path, int descriptor);

    QString path_;
    int descriptor_ = -1;
};

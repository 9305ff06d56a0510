#pragma once
// One settings file shared by every running program: reads see the file as it
// is on disk (re-loaded when it changed), and each change is a locked
// read-modify-write, so two programs writing different values never lose one.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

#include "platform/settings/IniDocument.h"

class IniStore final {
public:
    // How long a change waits for another program's change of the same file
    // before it is refused, saying who holds the file.
    static constexpr std::chrono::milliseconds kLockWait { 10000 };

    explicit IniStore(QString path, std::chrono::milliseconds lockWait = kLockWait)
        : path_(std::move(path))
        , lockWait_(lockWait)
    {
    }

    const QString& path() const { return path_; }

    // The current content (empty when the file is missing or unreadable).
    const IniDocument& document();

    // Re-reads the file under its lock, applies change and writes it back when
    // change returns true. Throws Exception when the file cannot be written,
    // and when another program holds its lock all through the wait.
    void update(const std::function<bool(IniDocument&)>& change);

    // Runs each time a change found the file's lock held and waits on (tests).
    std::function<void()> WhileHeld = [] {};

private:
    void reloadIfChanged();

    QString path_;
    std::chrono::milliseconds lockWait_;
    IniDocument document_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    bool loaded_ = false;
};

#pragma once
// One settings file shared by every running program: reads see the file as it
// is on disk (re-loaded when it changed), and each change is a locked
// read-modify-write, so two programs writing different values never lose one.

#include <QDateTime>
#include <QString>

#include <functional>

#include "platform/settings/IniDocument.h"

class IniStore final {
public:
    explicit IniStore(QString path) : path_(std::move(path)) { }

    const QString& path() const { return path_; }

    // The current content (empty when the file is missing or unreadable).
    const IniDocument& document();

    // Re-reads the file under its lock, applies change and writes it back when
    // change returns true. Throws Exception when the file cannot be written.
    void update(const std::function<bool(IniDocument&)>& change);

private:
    void reloadIfChanged();

    QString path_;
    IniDocument document_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    bool loaded_ = false;
};

#include "platform/settings/IniStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "platform/core/Errors.h"

const IniDocument& IniStore::document()
{
    reloadIfChanged();
    return document_;
}

void IniStore::reloadIfChanged()
{
    const QFileInfo info(path_);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (loaded_ && modified == loadedModified_ && size == loadedSize_)
        return;
    document_ = IniDocument::load(path_);
    loadedModified_ = modified;
    loadedSize_ = size;
    loaded_ = true;
}

void IniStore::update(const std::function<bool(IniDocument&)>& change)
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the settings folder %1.").arg(folder));
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        throw Exception(QStringLiteral("Cannot lock the settings file %1.").arg(path_));
    IniDocument doc = IniDocument::load(path_);
    if (!change(doc))
        return;
    doc.save(path_);
    document_ = std::move(doc);
    const QFileInfo info(path_);
    loadedModified_ = info.lastModified();
    loadedSize_ = info.size();
    loaded_ = true;
}

#include "platform/db/SharedDocuments.h"

#include <map>
#include <utility>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/db/DatabaseFolder.h"

namespace db {

std::shared_ptr<SharedDocuments> SharedDocuments::Of(std::unique_ptr<StoreFolder> folder, int busyTimeoutMs)
{
    // Known by what the store file is, whatever spelling or descriptor of
    // its folder reached it: a store put in its place since is another one.
    // Never destroyed: a static's destructor may still open the store at the
    // process's end.
    static auto& opened = *new std::map<std::pair<quint64, quint64>, std::weak_ptr<SharedDocuments>>;
    struct stat status { };
    if (::fstatat(folder->Descriptor(), DatabaseFolder::kDocumentsStore, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::shared_ptr<SharedDocuments>(new SharedDocuments(std::move(folder), busyTimeoutMs));
    auto& slot = opened[{ quint64(status.st_dev), quint64(status.st_ino) }];
    if (auto existing = slot.lock())
        return existing;
    auto created = std::shared_ptr<SharedDocuments>(new SharedDocuments(std::move(folder), busyTimeoutMs));
    slot = created;
    return created;
}

SharedDocuments::SharedDocuments(std::unique_ptr<StoreFolder> folder, int busyTimeoutMs)
    : folder_(std::move(folder))
    , store_(folder_->NameOf(QLatin1String(DatabaseFolder::kDocumentsStore)), StoreKind::Documents, false,
          busyTimeoutMs, nullptr)
    , dictionary_(store_.sql())
{
}

Store* SharedDocuments::Claim(TransactionState* transaction, int busyTimeoutMs)
{
    if (claimedBy_ != nullptr && claimedBy_ != transaction)
        return nullptr;
    claimedBy_ = transaction;
    store_.bind(transaction);
    store_.setBusyTimeout(busyTimeoutMs);
    return &store_;
}

void SharedDocuments::Release()
{
    claimedBy_ = nullptr;
    store_.bind(nullptr);
    // Closing its own connection ended whatever the component left begun;
    // on a shared one it is ended here, or the file would stay locked.
    store_.rollback();
    store_.endRead();
}

}

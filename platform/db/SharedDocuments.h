#pragma once
// The documents store of one folder as the whole process reads it: one
// connection, with the folder's dictionary, for every database component on
// the folder and every question asked of it ("does file X exist"), so that
// the store's schema is read once however many parts of the program use the
// folder. The component that transacts on the documents store runs its
// transactions on this connection while no other component does (Claim); a
// second one meanwhile opens a connection of its own, since transactions of
// two components on one connection would be one transaction. Reads of the
// dictionary by the others run inside the claimant's transaction or read
// scope when one is open: they see the dictionary as it does.

#include <memory>

#include "platform/db/Dictionary.h"
#include "platform/db/Store.h"
#include "platform/db/StoreFolder.h"

namespace db {

class SharedDocuments final {
public:
    // The documents store of folder (which holds one), shared with every
    // user of the same store file in this process: the open one, or opened
    // now through folder, which it then keeps. Throws as Store's constructor
    // (status 30 for a damaged or foreign store).
    static std::shared_ptr<SharedDocuments> Of(std::unique_ptr<StoreFolder> folder, int busyTimeoutMs);
    SharedDocuments(const SharedDocuments&) = delete;
    SharedDocuments& operator=(const SharedDocuments&) = delete;

    // The folder as the store was opened through it: its other files are
    // named through it while the store is open.
    const StoreFolder& Folder() const { return *folder_; }
    Store& Documents() { return store_; }
    Dictionary& FolderDictionary() { return dictionary_; }

    // Gives the connection's transactions to the component whose state
    // transaction is, unless another component has them: null then.
    Store* Claim(TransactionState* transaction, int busyTimeoutMs);
    // Takes them back from the component that has them, ending a read
    // scope or transaction it left begun. Throws when ending it fails.
    void Release();

private:
    SharedDocuments(std::unique_ptr<StoreFolder> folder, int busyTimeoutMs);

    std::unique_ptr<StoreFolder> folder_;
    Store store_;
    Dictionary dictionary_;
    const TransactionState* claimedBy_ = nullptr;
};

}

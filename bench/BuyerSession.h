#pragma once
// The session a benchmark's program side runs in on a prepared order
// folder (bench/OrderFolders), as the program opens the company: the data
// folder by its alias and setting, its workstation files, user BUYER on
// workstation BUYER-1 without advanced approval, tax or job cost, and the
// central data module made anew. All of it ends with the session.

#include <memory>

#include <QString>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/Alias.h"

namespace bench {

class BuyerSession final {
public:
    explicit BuyerSession(const QString& folder)
    {
        // The program's data folder ends with its separator.
        const QString dataFolder = folder + QLatin1Char('/');
        WriteAlias(QStringLiteral("QZData"), dataFolder);
        DataFolder = dataFolder;
        UserID = QStringLiteral("BUYER");
        SessionUserName = QStringLiteral("BUYER-1");
        UseAdvancedApproval = false;
        SetTaxInUse(false);
        JCPresent = false;
        locks_ = std::make_unique<TGFDM>(folder);
        GFDM = locks_.get();
        QZDM = std::make_unique<TQZDM>();
    }
    ~BuyerSession()
    {
        QZDM.reset();
        GFDM = nullptr;
    }
    BuyerSession(const BuyerSession&) = delete;
    BuyerSession& operator=(const BuyerSession&) = delete;

private:
    std::unique_ptr<TGFDM> locks_;
};

}

/*
 * Sets up the two global data modules on one folder, registers a session for them, and stores
 * order headers through them.
 */
#include "tests/data/NumberingModules.h"

#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/Sessions.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"
#include "tables/TableDefinitions.h"

namespace numberingtest {

NumberingModules::NumberingModules(const QString& folder, const QString& sessionName)
{
    InstallTableDefinitions();
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    QZDM = std::make_unique<TQZDM>();
    gfdm_ = std::make_unique<TGFDM>(folder);
    GFDM = gfdm_.get();
    // Registered as a program registers, so that other workstations see
    // this one's claims as those of a running session.
    RegisterSession(*gfdm_, sessionName);
}

NumberingModules::~NumberingModules()
{
    // GFDM only points at what gfdm_ owns, so it is cleared before that member is destroyed.
    GFDM = nullptr;
    QZDM.reset();
}

void StoreOrder(const QString& number)
{
    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("poheader"));
    headers.Open();
    headers.Append();
    headers.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
    headers.Post();
    // Released only after Post, so the number is never both unclaimed and unstored.
    GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
}

}

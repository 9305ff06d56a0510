#include "inquiries/ImportedOrderNumbers.h"

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "orders/OrderTypeSelection.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

bool ImportedOrderNumberTaken(TtbDatabase& database, const QString& number)
{
    for (const char* file : { "poheader", "HistPOH" }) {
        TtbTable orders(&database);
        OpenTableOn(orders, file, "ponumber");
        if (orders.FindKey({ number }))
            return true;
    }
    return false;
}

ImportedOrderNumbers::ImportedOrderNumbers(JobMethod jobMethod)
    : jobMethod_(jobMethod)
{
}

ImportedOrderNumbers::~ImportedOrderNumbers()
{
    if (started_ && GFDM != nullptr && GFDM->GFDATA.InTransaction())
        GFDM->GFDATA.Rollback();
}

QString ImportedOrderNumbers::draw(int type)
{
    if (!started_ && GFDM != nullptr) {
        GFDM->GFDATA.StartTransaction();
        started_ = true;
    }
    QString drawn;
    switch (orders::NumberingMethodOf(type)) {
    case orders::NumberingMethod::FromLocation:
        drawn = NextLocationOrderNumber(CtlDefaultLocation, true);
        break;
    case orders::NumberingMethod::FromUser:
        drawn = NextUserOrderNumber(true);
        break;
    case orders::NumberingMethod::JobSequence:
        drawn = jobMethod_ == JobMethod::EmptyJob ? NextJobOrderNumber({}, true)
                                                  : NextOrderNumber(type == 4 ? 4 : 1, true);
        break;
    case orders::NumberingMethod::TypeSequence:
        drawn = NextOrderNumber(4, true);
        break;
    default:
        drawn = NextOrderNumber(1, true);
    }
    if (drawn.isEmpty())
        drawn = NextOrderNumber(1, true);
    claimed_ << drawn;
    return drawn;
}

QString ImportedOrderNumbers::NewHeader(TtbTable& orders, const QString& number, int type)
{
    const QString drawn = (number.isEmpty() ? draw(type) : number).left(12);
    orders.Insert();
    fieldaccess::fieldOf(orders, "ponumber").SetValue(drawn);
    fieldaccess::fieldOf(orders, "committed").SetValue(false);
    fieldaccess::fieldOf(orders, "postatus").SetValue(1);
    fieldaccess::fieldOf(orders, "potype").SetValue(QString::number(type));
    fieldaccess::fieldOf(orders, "stocklocation").SetValue(CtlDefaultLocation);
    return drawn;
}

void ImportedOrderNumbers::Settle()
{
    if (!started_)
        return;
    for (const QString& number : std::as_const(claimed_))
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    claimed_.clear();
    GFDM->GFDATA.Commit();
    started_ = false;
}

void PutImportedVendor(TtbTable& orders, const QString& vendor, bool withAddress)
{
    if (KQAPDM == nullptr || !HostVendorExists(vendor))
        return;
    fieldaccess::fieldOf(orders, "supname").SetValue(HostVendorName(vendor).left(30));
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    openIfClosed(vendors);
    if (!withAddress || !vendors.Locate(QStringLiteral("VENDOR"), vendor, {}))
        return;
    const auto v = [&vendors](const char* name) { return fieldaccess::text(vendors, name).trimmed(); };
    fieldaccess::fieldOf(orders, "supadd1").SetValue(v("VADDR1").left(30));
    fieldaccess::fieldOf(orders, "supadd2").SetValue(v("VADDR2").left(30));
    fieldaccess::fieldOf(orders, "supadd3").SetValue(QString(v("VCITY") + u' ' + v("VSTATE") + u' ' + v("VZIP")).left(30));
}

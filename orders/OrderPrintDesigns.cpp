/*
 * Settles which report design prints an order. ReadUserPrintOptions copies a user's settings out
 * of the users table, and ChooseOrderPrintDesign and UserOrderFormat consult that copy before
 * falling back to the journal design whose kind OrderFormatJournalKind gives. Order types count
 * from 1 and the option arrays from 0, hence the type - 1 throughout.
 */
#include "orders/OrderPrintDesigns.h"

#include "data/JournalDesigns.h"
#include "orders/OrderRecords.h"
#include "platform/db/Filter.h"
#include "platform/db/Table.h"

namespace orders {

int OrderFormatJournalKind(int orderType)
{
    switch (orderType) {
    case OrderType::Blanket:
        return 24;
    case OrderType::UnitRate:
        return 23;
    case OrderType::Subcontract:
        return 5;
    default:
        return 1;
    }
}

UserPrintOptions ReadUserPrintOptions(TtbTable& users, const QString& userId)
{
    UserPrintOptions options;
    if (!users.Active())
        users.Open();
    // An empty id or a failed search returns the defaults with found still false. A successful
    // search leaves the table open on the user's record.
    if (userId.isEmpty() || !users.Locate(QStringLiteral("userid"), userId, loCaseInsensitive))
        return options;
    const auto field = [&users](const QString& name) -> const TField& { return users.FieldByName(name); };
    options.found = true;
    for (int type = 1; type <= kOrderTypeCount; ++type) {
        // Trimmed so that a field of blanks counts as empty and the later isEmpty tests fall back
        // to the journal design.
        options.formats[type - 1] = field(QStringLiteral("poformat%1").arg(type)).AsString().trimmed();
        // The flag of type 1 has no number in its name: type 1 reads podesignchg, type 3 reads
        // podesign3chg.
        options.changeDesignOfType[type - 1]
            = field(type == 1 ? QStringLiteral("podesignchg") : QStringLiteral("podesign%1chg").arg(type))
                  .AsBoolean();
    }
    options.changeDesign = field(QStringLiteral("podesignchg")).AsBoolean();
    options.printUncommitted = field(QStringLiteral("printucpo")).AsBoolean();
    options.approvalLimit = field(QStringLiteral("poapplmt")).AsFloat();
    return options;
}

QStringList MenuGroupDesigns(TtbTable& rmenu, const QString& group)
{
    QStringList designs;
    if (group.trimmed().isEmpty())
        return designs;
    // A table that was already open stays open; one opened here is closed again at the end.
    const bool wasOpen = rmenu.Active();
    if (!wasOpen)
        rmenu.Open();
    rmenu.SetIndexFieldNames(QStringLiteral("rkey"));
    rmenu.SetFilter(QStringLiteral("MenuGroup = ") + QuotedStr(group));
    rmenu.SetFiltered(true);
    for (rmenu.First(); !rmenu.Eof(); rmenu.Next()) {
        const QString name = rmenu.FieldByName(QStringLiteral("rname")).AsString();
        // The comparison respects case, so two names differing only in case are both listed.
        if (!designs.contains(name))
            designs << name;
    }
    // The table is left without a filter, whatever filter it came with.
    rmenu.SetFiltered(false);
    rmenu.SetFilter(QString());
    if (!wasOpen)
        rmenu.Close();
    return designs;
}

PrintDesignChoice ChooseOrderPrintDesign(const QString& potype, const UserPrintOptions& user, TtbTable& rmenu,
    TtbTable& sysjrnls, const TDataSet& poctrl)
{
    PrintDesignChoice choice;
    const int type = OrderTypeOf(potype);
    const QString group = poctrl
                              .FieldByName(type == OrderType::Subcontract ? QStringLiteral("subformmenu")
                                                                          : QStringLiteral("poformmenu"))
                              .AsString();
    choice.designs = MenuGroupDesigns(rmenu, group);
    if (user.found) {
        choice.design = user.formats[type - 1];
        // For types 2 to 4 both the type's flag and the general one must be set. For type 1 both
        // were read from podesignchg, so that field alone decides.
        choice.changeAllowed = user.changeDesignOfType[type - 1] && user.changeDesign;
    }
    // Also covers a user without a record, whose design was never filled in.
    if (choice.design.isEmpty())
        choice.design = JournalDesign(sysjrnls, OrderFormatJournalKind(type));
    return choice;
}

QString UserOrderFormat(bool fax, const QString& potype, const UserPrintOptions& user, TtbTable& sysjrnls)
{
    const int type = OrderTypeOf(potype);
    QString design = user.formats[type - 1];
    // A fax passes over the user's own design even when there is one, so the journal design of the
    // type is what remains if no fax design is set.
    if (fax || design.isEmpty())
        design = JournalDesign(sysjrnls, OrderFormatJournalKind(type));
    if (fax) {
        const QString faxDesign = JournalDesign(sysjrnls, FaxFormatJournalKind);
        if (!faxDesign.isEmpty())
            design = faxDesign;
    }
    return design;
}

}

/*
 * Describes the rights a user group can hold and stores them in the group table. The lists in
 * rightsOf are the one source for names, captions and display order; OfferedRights parses them and
 * leaves out what the host does not support. CommandOfRight maps a right to its command by the
 * name's pattern, without those lists. ChooseGroup makes a group current, and SetGroupRight then
 * changes that current record.
 */
#include "shell/GroupRights.h"

#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// "field=caption" in display order; "|" starts a new column of the view.
const char* rightsOf(RightsModule module)
{
    // The adjacent literals join into one string, so a piece must end with a semicolon unless its
    // caption runs on into the next piece, as "Enter " and "Requisitions;" do. Order in the string
    // is display order; the numbers need not ascend.
    switch (module) {
    case RightsModule::System:
        return "s1=Data Folder Settings;s2=Custom Descriptions;s3=Reports Manager;s4=User Settings;"
               "s5=Upgrade Files;s6=Customize;s9=File Tools";
    case RightsModule::Purchasing:
        return "p1=Enter Purchase Orders;p2=Enter Change Orders;p12=Commit Pending Orders;p33=Enter "
               "Requisitions;"
               "p3=Enter Receipts;p4=Enter Invoices;p25=Return Authorities;p5=Send Orders to Job Cost;"
               "p6=Send Invoices to AP;p27=Close Orders;"
               "|p7=Order Inquiry;p19=Orders by Job;p20=Orders by Vendor;p35=Orders by Equipment;p28=RA "
               "Inquiry;"
               "p36=Archived Orders;"
               "|p8=Item Setup;p9=Item Class Setup;p10=Location Setup;p29=Price Lists;p30=Job Price Lists;"
               "p11=Standard Text Setup;p13=Retainage Codes Setup;p14=Addon Setup;p26=Return Codes;"
               "p15=Vendor Terms Setup;p16=Delivery Condition Setup;p17=Import Purchase Orders;p18=Alt "
               "Vendor Address;"
               "|p21=Export XML Orders;p22=Import XML Orders;p31=Move Orders to History;p32=Move Receipts to "
               "History;"
               "p23=Administer Mobile Orders;p24=Mobile Profile;p34=Import Receipts;p37=Import Change Orders";
    case RightsModule::Inventory:
        return "i1=Stock Receipts;i2=Stock Issues;i3=Stock Transfers;i4=Prepare for Physical;i5=Enter "
               "Physical;"
               "i6=Post Physical;i33=Enter Requisitions;i7=Send IC to accounting;i12=Update from Billing;"
               "i8=Item Inquiry;i17=Issues by Job;i19=Orders by Equipment;i9=Item Setup;i10=Item Class Setup;"
               "i11=Location Setup;i13=Price List Setup;i14=Job Price List Setup;i16=Send Items to Billing;"
               "i15=Move IC Trans to History;i18=Import Issues;i20=SM Synchronization;i30=Mobile Profile";
    }
    return "";
}

}

std::vector<GroupRight> OfferedRights(
    RightsModule module, bool equipmentPresent, bool serviceManagementPresent)
{
    std::vector<GroupRight> rights;
    for (QString item : QString::fromLatin1(rightsOf(module)).split(QLatin1Char(';'))) {
        // For example, "|p7=Order Inquiry" gives field p7, caption "Order Inquiry" and
        // startsColumn true. The bar has to go before the split, or it would become part of the
        // field name.
        const bool startsColumn = item.startsWith(QLatin1Char('|'));
        if (startsColumn)
            item.remove(0, 1);
        const QString field = item.section(QLatin1Char('='), 0, 0);
        // A right skipped here or below takes its column mark with it, so a conditional right
        // should not be the one that carries the bar. None of the three does.
        if (!equipmentPresent && (field == QLatin1String("p35") || field == QLatin1String("i19")))
            continue;
        if (!serviceManagementPresent && field == QLatin1String("i20"))
            continue;
        rights.push_back({ field, item.section(QLatin1Char('='), 1), startsColumn });
    }
    return rights;
}

QString RightsPanelLabel(RightsModule module)
{
    switch (module) {
    case RightsModule::System:
        return QStringLiteral("System Options");
    case RightsModule::Purchasing:
        return QStringLiteral("Purchasing Options");
    case RightsModule::Inventory:
        return QStringLiteral("Inventory Options");
    }
    return {};
}

QString CommandOfRight(const QString& right)
{
    bool numbered = false;
    // An empty name fails the conversion as well, so at(0) below is reached with at least one
    // character present.
    const int number = right.mid(1).toInt(&numbered);
    if (!numbered || number < 1)
        return {};
    const QChar module = right.at(0).toLower();
    // The upper limits match the numbered fields of the group record: s20 gives sy20, while s21
    // falls through to the empty result. A capital letter is accepted, so P7 also gives po7.
    if (module == QLatin1Char('s') && number <= 20)
        return QStringLiteral("sy%1").arg(number);
    if (module == QLatin1Char('p') && number <= 50)
        return QStringLiteral("po%1").arg(number);
    if (module == QLatin1Char('i') && number <= 50)
        return QStringLiteral("ic%1").arg(number);
    return {};
}

QString AddGroupQuestion() { return QStringLiteral("This group does not exist. Do you want to add it ?"); }

QString DeleteGroupQuestion()
{
    return QStringLiteral("Are you sure you want to delete the current group ?");
}

QString BlankGroupRefusal() { return QStringLiteral("Please enter a group name."); }

void SetGroupRight(TtbTable& groups, const QString& right, bool value)
{
    // A record already being edited or inserted is left in that state, so earlier unposted changes
    // are posted together with this one.
    if (groups.State() == TDataSetState::dsBrowse) {
        if (groups.IsEmpty())
            return;
        groups.Edit();
    }
    groups.FieldByName(right).SetAsBoolean(value);
    if (groups.FieldByName(QStringLiteral("group")).AsString().trimmed().isEmpty())
        return;
    try {
        groups.Post();
    } catch (...) {
        // Returns the table to browse state before the error goes on; otherwise the rejected
        // change would still be pending at the next call.
        groups.Cancel();
        throw;
    }
}

bool ChooseGroup(TtbTable& groups, const QString& name)
{
    const QString group = name.trimmed();
    if (group.isEmpty()) {
        dialogs().warning(BlankGroupRefusal());
        return false;
    }
    // An insertion already bearing the requested name, ignoring case, is kept and posted at the
    // end. Cancelling any other puts the table back in browse state, so the search below can run.
    if (groups.State() == TDataSetState::dsInsert
        && groups.FieldByName(QStringLiteral("group"))
                .AsString()
                .trimmed()
                .compare(group, Qt::CaseInsensitive)
            != 0)
        groups.Cancel();
    // Pending rights of the present group are saved before the table moves to another record.
    if (groups.State() == TDataSetState::dsEdit)
        groups.Post();
    if (groups.State() == TDataSetState::dsBrowse
        && groups.Locate(QStringLiteral("group"), group, loCaseInsensitive))
        return true;
    // Browse state here means that the search found nothing. A kept insertion skips the question,
    // since its record already exists in memory.
    if (groups.State() == TDataSetState::dsBrowse) {
        if (!dialogs().confirmYesNo(AddGroupQuestion()))
            return false;
        groups.Append();
    }
    groups.FieldByName(QStringLiteral("group")).SetAsString(group);
    groups.Post();
    return true;
}

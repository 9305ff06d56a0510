/*
 * Loads settings from the first record of three tables into maps, lets callers change them in
 * memory, and writes them back in one transaction. The constructor fills the maps, the setters
 * check a field name against them before changing a value, and Store copies them into the tables.
 * LoadDefaults changes the maps alone, so its values reach the database with the next Store.
 * ApplyProgramWide copies from the maps as well and needs no reload.
 */
#include "shell/CustomDescriptions.h"

#include <tuple>

#include "data/ControlSettings.h"
#include "data/MailTexts.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

// The settings editor's captions, two of them different, and the captions
// and widths of the host code columns, which only Load Defaults sets.
std::vector<std::pair<QString, QVariant>> makeDefaults()
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const auto& [field, caption] : DefaultCaptions()) {
        if (field == QLatin1String("physicaln"))
            values.emplace_back(field, QStringLiteral("Delivery Docket"));
        else if (field == QLatin1String("icuser9"))
            values.emplace_back(field, QStringLiteral("IVUser 9"));
        else
            values.emplace_back(field, caption);
    }
    const std::tuple<const char*, const char*, const char*, int> columns[] = {
        { "jobn", "Job", "jobs", 8 },
        { "extran", "Extra", "extras", 4 },
        { "costcoden", "Cost Code", "costcodes", 8 },
        { "categoryn", "Category", "categorys", 8 },
        { "equipmentn", "Equipment", "equipments", 7 },
        { "equipcostcoden", "EQ Cost Code", "equipcostcodes", 7 },
        { "glaccountn", "Account", "glaccounts", 8 },
    };
    // A row gives two values, the caption under one field name and the width under another: the
    // first row yields jobn = "Job" and jobs = 8.
    for (const auto& [captionField, caption, widthField, width] : columns) {
        values.emplace_back(QLatin1String(captionField), QLatin1String(caption));
        values.emplace_back(QLatin1String(widthField), width);
    }
    values.emplace_back(QStringLiteral("itemcodes"), 10);
    // The number goes inside the name, so n = 1 gives podetusr1show and n = 4 gives podetusr4show.
    for (int n = 1; n <= 4; ++n)
        values.emplace_back(QStringLiteral("podetusr%1show").arg(n), 2);
    return values;
}

void editOrAppend(TtbTable& table)
{
    // Leaves the table on its first record in edit state, or on a new record if it has none. The
    // caller then sets the fields and has to call Post.
    table.First();
    if (table.IsEmpty())
        table.Append();
    else
        table.Edit();
}

}

const std::vector<std::pair<QString, QVariant>>& CustomDescriptionDefaults()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<std::pair<QString, QVariant>> values = makeDefaults();
    return values;
}

QString RequisitionMailDefault() { return QStringLiteral("Requisition No. %P is ready for you to process"); }

const std::vector<MailTextButton>& MailTextButtons()
{
    // The second column is the key for MailText and SetMailText. Callers need not know which table
    // a text belongs to, because both kinds share one map.
    static const std::vector<MailTextButton> buttons {
        { "PO Request Approval ", "poappoval", "Order Request Approval Email Maintenance", 330 },
        { "CO Request Approval ", "coapproval", "Change Order Request Approval Email Maintenance", 331 },
        { "Commit Approved Email", "approvalreply", "Commit Approval  Email  Message Text", 332 },
        { "Req.  Approval Email", RequisitionMailField, "Requisition  Approval  Email  Message Text", 340 },
        { "PO Denied Email", "poreject", "Order Denied  Email  Message Text", 6611 },
        { "CO Denied Email", "coreject", "Change Order Denied  Email  Message Text", 6612 },
        { "PO Approved Email", "pocommit", "Order Approved  Email  Message Text", 6613 },
        { "CO Approved Email", "cocommit", "Change Order Approved Email  Message Text", 6614 },
    };
    return buttons;
}

CustomDescriptions::CustomDescriptions(TtbDatabase& database)
    : database_(database)
{
    TtbTable sysdesc(&database_);
    sysdesc.SetTableName(QStringLiteral("sysdesc"));
    sysdesc.Open();
    sysdesc.First();
    // Takes in whatever columns the table has instead of a fixed list, so the field names accepted
    // later by Value and SetText follow the table.
    for (int n = 0; n < sysdesc.FieldCount(); ++n) {
        const TField& field = sysdesc.Fields(n);
        sysdesc_[field.FieldName()] = field.Value();
        sizes_[field.FieldName()] = field.Size();
    }
    // A company whose texts were never stored has no item-code size: it
    // starts from the size "Load Defaults" gives rather than from a refusal.
    const QString itemCodes = QStringLiteral("itemcodes");
    // A missing or null value converts to 0, which is below the minimum of 1 and so becomes 10, as
    // would a stored 25. The record itself is not touched until Store.
    if (const int size = sysdesc_[itemCodes].toInt(); size < MinItemCodeSize || size > MaxItemCodeSize)
        for (const auto& [field, value] : CustomDescriptionDefaults())
            if (field == itemCodes)
                sysdesc_[itemCodes] = value;
    TtbTable poemail(&database_);
    poemail.SetTableName(QStringLiteral("poemail"));
    poemail.Open();
    poemail.First();
    for (const MailTextField& text : MailTextFields())
        mails_[QLatin1String(text.fieldName)] = poemail.FieldByName(QLatin1String(text.fieldName)).AsString();
    TtbTable reqctrl(&database_);
    reqctrl.SetTableName(QStringLiteral("reqctrl"));
    reqctrl.Open();
    reqctrl.First();
    // Shares the map with the POEMAIL texts, so this field name must differ from those in
    // MailTextFields.
    mails_[QLatin1String(RequisitionMailField)]
        = reqctrl.FieldByName(QLatin1String(RequisitionMailField)).AsString();
}

QVariant CustomDescriptions::Value(const QString& field) const
{
    const auto found = sysdesc_.find(field);
    if (found == sysdesc_.end())
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(field));
    return found->second;
}

int CustomDescriptions::FieldSize(const QString& field) const
{
    const auto found = sizes_.find(field);
    // An unknown name gives 0 here instead of an exception, and SetText takes 0 to mean no length
    // limit.
    return found == sizes_.end() ? 0 : found->second;
}

void CustomDescriptions::SetText(const QString& field, const QString& text)
{
    // Called for its exception alone: without it, the assignment below would add an unknown name
    // to the map, and Store would then look for that column.
    Value(field);
    const int size = FieldSize(field);
    sysdesc_[field] = size > 0 ? text.left(size) : text;
}

void CustomDescriptions::SetItemCodeSize(int size)
{
    if (size < MinItemCodeSize || size > MaxItemCodeSize)
        throw Exception(
            QStringLiteral("%1 is not a valid value for the item code size. The allowed range is %2 to %3.")
                .arg(size)
                .arg(MinItemCodeSize)
                .arg(MaxItemCodeSize));
    sysdesc_[QStringLiteral("itemcodes")] = size;
}

QString CustomDescriptions::MailText(const QString& field) const
{
    const auto found = mails_.find(field);
    if (found == mails_.end())
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(field));
    return found->second;
}

void CustomDescriptions::SetMailText(const QString& field, const QString& text)
{
    // Rejects an unknown name before the assignment could create an entry for it.
    MailText(field);
    mails_[field] = text;
}

void CustomDescriptions::LoadDefaults()
{
    // Fields that have no default keep their present value. The sizes are not consulted, so
    // default captions go in uncut.
    for (const auto& [field, value] : CustomDescriptionDefaults())
        sysdesc_[field] = value;
    for (const MailTextField& text : MailTextFields())
        mails_[QLatin1String(text.fieldName)] = QString::fromLatin1(text.defaultText);
    mails_[QLatin1String(RequisitionMailField)] = RequisitionMailDefault();
}

void CustomDescriptions::Store()
{
    // Opened before the first table so that all three posts fall inside it; an exception on the
    // way leaves the method before Commit.
    TransactionGuard transaction(database_);
    TtbTable sysdesc(&database_);
    sysdesc.SetTableName(QStringLiteral("sysdesc"));
    sysdesc.Open();
    editOrAppend(sysdesc);
    for (const auto& [field, value] : sysdesc_)
        sysdesc.FieldByName(field).SetValue(value);
    sysdesc.Post();
    TtbTable poemail(&database_);
    poemail.SetTableName(QStringLiteral("poemail"));
    poemail.Open();
    editOrAppend(poemail);
    // The lookup with at() finds its key because the constructor filled the map from this same
    // list and no method removes entries.
    for (const MailTextField& text : MailTextFields())
        poemail.FieldByName(QLatin1String(text.fieldName))
            .SetAsString(mails_.at(QLatin1String(text.fieldName)));
    poemail.Post();
    TtbTable reqctrl(&database_);
    reqctrl.SetTableName(QStringLiteral("reqctrl"));
    reqctrl.Open();
    editOrAppend(reqctrl);
    reqctrl.FieldByName(QLatin1String(RequisitionMailField))
        .SetAsString(mails_.at(QLatin1String(RequisitionMailField)));
    reqctrl.Post();
    transaction.Commit();
}

void CustomDescriptions::ApplyProgramWide() const
{
    InsuranceType1 = Text(QStringLiteral("instype1"));
    InsuranceType2 = Text(QStringLiteral("instype2"));
    InsuranceType3 = Text(QStringLiteral("instype3"));
    InsuranceType4 = Text(QStringLiteral("instype4"));
}

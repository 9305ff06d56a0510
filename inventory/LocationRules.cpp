/*
 * Finds the GL prefix level and the stock locations a location can be matched with, and hangs the
 * field and save handlers on a location table. The field handlers check or reformat one value as
 * it is entered, BeforePost catches a code or prefix left blank, and OnPostError deals with what
 * the database refuses. A refusal is raised as an Exception with a text, or as EAbort where no
 * message is wanted. The host modules are reached through global pointers, tested for null before
 * use.
 */
#include "inventory/LocationRules.h"

#include "data/host/UKQGLDM.h"
#include "data/host/UKQSMDM.h"
#include "inventory/SetupFieldRules.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using namespace setupfields;

    // The other location (not the current row) matched with number, or empty.
    QString locationMatchedWith(const TDataSet& current, int number)
    {
        // A second table is scanned so that the row being edited keeps its place. The current row
        // is passed over by its code, and the cast needs current to be a TtbTable.
        TtbTable others(static_cast<const TtbTable&>(current).Database());
        others.SetTableName(QStringLiteral("location"));
        others.Open();
        const QString own = fieldOf(current, "location").AsString().trimmed();
        for (others.First(); !others.Eof(); others.Next())
            if (fieldOf(others, "smlocation").AsInteger() == number
                && fieldOf(others, "location").AsString().trimmed().compare(own, Qt::CaseInsensitive) != 0)
                return fieldOf(others, "location").AsString().trimmed();
        return {};
    }

}

// Segments are tried from 3 down to 1 and the first with a length wins: lengths of 4, 2 and 0 give
// level 2. The table pointer stays null without a host module or segment, so callers must test it.
PrefixLevel HostPrefixLevel()
{
    const CodeSegmentFormat& gl = HostCodeFormat.glAccount;
    if (KQGLDM == nullptr)
        return {};
    if (gl.length(3) != 0)
        return { 3, 22, &KQGLDM->GLPC, QStringLiteral("PCPRFX"), QStringLiteral("pcdesc") };
    if (gl.length(2) != 0)
        return { 2, 20, &KQGLDM->GLPB, QStringLiteral("PBPRFX"), QStringLiteral("pbdesc") };
    if (gl.length(1) != 0)
        return { 1, 10, &KQGLDM->GLPA, QStringLiteral("PAPRFX"), QStringLiteral("padesc") };
    return {};
}

SmLocationChoices SmLocationList()
{
    // The two lists are filled in step, so one index serves both.
    SmLocationChoices choices { { QStringLiteral("Main Store") }, { QString::number(MainStoreLocation) } };
    if (!SMPresent || KQSMDM == nullptr)
        return choices;
    // A table of its own leaves the cursor of the shared SMLocs where it is.
    TtbTable stores(KQSMDM->SMLocs.Database());
    stores.SetTableName(KQSMDM->SMLocs.TableName());
    stores.Open();
    for (stores.First(); !stores.Eof(); stores.Next())
        if (fieldOf(stores, "QINACTIVE").AsString() == QLatin1String("N")) {
            choices.texts << fieldOf(stores, "DESCRIPTION").AsString().trimmed();
            choices.values << QString::number(fieldOf(stores, "STOCKLOC").AsInteger());
        }
    return choices;
}

void AttachLocationRules(TtbTable& locations, int digits)
{
    locations.PrepareFields();
    locations.FieldByName(QStringLiteral("location")).OnChange
        = [](TField& changed) { storeReformatted(changed, changed.AsString().toUpper()); };

    TField& prefix = locations.FieldByName(QStringLiteral("prefix"));
    prefix.OnValidate = [](TField& checked) {
        if (blank(checked.AsString()))
            return;
        // A blank prefix has already passed; BeforePost decides whether it may stay blank.
        const PrefixLevel level = HostPrefixLevel();
        if (level.table == nullptr)
            throw EAbort();
        // The value is looked up both as typed and in key form, since it is OnChange that stores
        // the key form.
        if (!hostHas(*level.table, level.prefixField, checked.AsString())
            && !hostHas(*level.table, level.prefixField, FormatGLPrefix(checked.AsString())))
            throw Exception(QStringLiteral("Prefix not found."));
    };
    prefix.OnChange = [](TField& changed) { storeReformatted(changed, FormatGLPrefix(changed.AsString())); };

    TField& orderPrefix = locations.FieldByName(QStringLiteral("poprefix"));
    orderPrefix.OnValidate = [](TField& checked) {
        if (checked.AsString().trimmed().compare(QLatin1String("RA"), Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("\"RA\" is reserved for Return Authorizations."));
    };
    orderPrefix.OnChange = [](TField& changed) { storeReformatted(changed, changed.AsString().toUpper()); };

    // digits is captured by value because the handler outlives this call. With 4 digits, 9999
    // passes and 10000 is refused.
    locations.FieldByName(QStringLiteral("nextpono")).OnValidate = [digits](TField& checked) {
        if (digits <= 0)
            return;
        const QString number = QString::number(checked.AsLargeInt());
        if (checked.AsLargeInt() < 0 || number.size() > digits)
            throw Exception(QStringLiteral("The next order number takes at most %1 digits.").arg(digits));
    };

    // The tax group is stored as typed.
    locations.FieldByName(QStringLiteral("taxgroup")).OnValidate
        = [](TField& checked) { CheckTaxGroup(checked); };

    locations.FieldByName(QStringLiteral("smlocation")).OnValidate = [](TField& checked) {
        if (!SMPresent)
            return;
        const int number = checked.AsInteger();
        if (fieldOf(checked.DataSet(), "smsync").AsBoolean() && number <= 0)
            throw Exception(QStringLiteral("You must enter a valid SM Location"));
        // 0 means no match, so several locations may hold it.
        if (number != 0) {
            const QString other = locationMatchedWith(checked.DataSet(), number);
            if (!other.isEmpty())
                throw Exception(QStringLiteral("SM Location already Matched with Location ") + other);
        }
    };
    // The counterpart of the check on smlocation: the match must be set before synchronizing is
    // switched on, and synchronizing switched off before the match is cleared.
    locations.FieldByName(QStringLiteral("smsync")).OnValidate = [](TField& checked) {
        if (SMPresent && checked.AsBoolean() && fieldOf(checked.DataSet(), "smlocation").AsInteger() <= 0)
            throw Exception(
                QStringLiteral("Please enter a valid SM Location before selecting Synchronize with SM"));
    };

    // Field validation does not run for a field nobody touched, so the required values are checked
    // again here.
    locations.BeforePost = [](TDataSet& table) {
        if (blank(fieldOf(table, "location").AsString()))
            throw EAbort();
        if (GLPresent && blank(fieldOf(table, "prefix").AsString()))
            throw Exception(QStringLiteral("Prefix can not be blank"));
    };
    locations.OnPostError = [](TDataSet&, const EDatabaseError& error, TDataAction& action) {
        // Only a duplicate key gets a message here, while daAbort is set for every error.
        if (error.status() == BtrieveStatus::DuplicateKey)
            dialogs().error(QStringLiteral("You cannot modify an existing location code."));
        action = TDataAction::daAbort;
    };
}

}

/*
 * Builds the location grid on its table and fits it to the modules in use. The constructor
 * attaches the rules and labels the fields, opens the table, then settles the columns in layers: a
 * kept layout or the defaults, the service-management pair, and the list editors for prefix and
 * tax group. Afterwards control comes back through the indicator button, which shows the current
 * record in a dialog run by RunDialog, and through Closing, which hands the pending record to
 * StoreOrAskToDiscard.
 */
#include "inventory/forms/ULocMaint.h"

#include <memory>

#include <QDialog>

#include "data/UQZDM.h"
#include "data/forms/GridChoices.h"
#include "data/forms/ListEditor.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "inventory/LocationRules.h"
#include "inventory/forms/PendingChange.h"
#include "inventory/forms/SetupGridMenu.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/RecordView.h"

namespace {

// CONTROL.locincrement: the digits of a location's own order numbers.
int orderNumberDigits(TtbDatabase& database)
{
    // Only the first control record counts; an empty control table gives 0 digits.
    TtbTable control(&database);
    control.SetTableName(QStringLiteral("control"));
    control.Open();
    control.First();
    return control.Eof() ? 0 : fieldaccess::fieldOf(control, "locincrement").AsInteger();
}

// The fields offered by "Show/Hide Columns" with their captions.
const std::pair<const char*, const char*> offeredFields[]
    = { { "description", "Description" }, { "prefix", "Prefix" }, { "poprefix", "PO Prefix" },
          { "nextpono", "Next Order Number" }, { "address1", "Address 1" }, { "address2", "Address 2" },
          { "city", "City" }, { "state", "State" }, { "zip", "Zip" }, { "phone", "Phone" }, { "fax", "Fax" },
          { "ref1", "Ref 1" }, { "ref2", "Ref 2" }, { "taxgroup", "Tax Group" } };

}

TLocMaint::TLocMaint(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("location"), QStringLiteral("Location Setup"), 870, parent)
    , RunDialog([](QDialog& dialog) { return dialog.exec(); })
{
    setObjectName(QStringLiteral("LocMaint"));
    // The digit count is read once, here, so the rules get the setting as it stood when the window
    // was opened.
    inventory::AttachLocationRules(Table, orderNumberDigits(database));
    const inventory::PrefixLevel level = inventory::HostPrefixLevel();
    for (const auto& [field, caption] : offeredFields) {
        TField& offered = Table.FieldByName(QLatin1String(field));
        offered.SetDisplayLabel(QLatin1String(caption));
        // Tag 1 marks a field as offered. The loop gives it to prefix as well, so the line that
        // takes it back at level 0 has to come after the loop.
        offered.SetTag(1);
    }
    // Without a prefix level there is no prefix to keep.
    Table.FieldByName(QStringLiteral("prefix")).SetTag(level.level == 0 ? 0 : 1);
    Table.FieldByName(QStringLiteral("poprefix")).SetDisplayWidth(2);
    Open();

    TDBGrid& grid = *Editor->Grid;
    grid.SetLayoutKey(QStringLiteral("\\software\\quorvel\\po"), QStringLiteral("LocMaintlocgrid"));
    if (!grid.LoadLayout()) {
        QStringList columns { QStringLiteral("location\t20\tLocation"),
            QStringLiteral("description\t31\tDescription") };
        // The prefix is held right-justified to its level's width: the
        // column shows the whole key.
        if (GLPresent)
            columns << QStringLiteral("prefix\t22\tPrefix");
        // Set only when LoadLayout returned false; otherwise these defaults would replace the
        // columns the user had kept.
        grid.SetSelected(columns);
    }
    // Runs after both cases above, since a kept layout may lack these two columns. One that does
    // gets them appended again at each opening.
    if (SMPresent) {
        QStringList columns = grid.Selected();
        const auto has = [&columns](const QString& field) {
            // The field name is the part before the first tab: "smsync\t5\tSynchronize with SM" is
            // compared as smsync, whatever its case, width or caption.
            for (const QString& line : columns)
                if (line.section(QLatin1Char('\t'), 0, 0).compare(field, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        if (!has(QStringLiteral("smlocation")))
            columns << QStringLiteral("smlocation\t10\tSM Location");
        if (!has(QStringLiteral("smsync")))
            columns << QStringLiteral("smsync\t5\tSynchronize with SM");
        grid.SetSelected(columns);
        grid.SetControlType({ QStringLiteral("smsync;CheckBox;True;False") });
        // The list is fetched inside the lambda, when the editor asks for it, and not while the
        // window is being built.
        grid.SetColumnEditor(QStringLiteral("smlocation"), std::make_shared<ListColumnEditor>([] {
            const inventory::SmLocationChoices list = inventory::SmLocationList();
            return ListChoices { list.texts, list.values };
        }));
    }
    if (level.table != nullptr) {
        // The table pointer and both field names are captured by value because level ends with the
        // constructor. The byte arrays live in the lambda, which keeps the constData() pointers
        // good for each later call.
        auto prefixes = std::make_shared<ListColumnEditor>(
            [table = level.table, key = level.prefixField.toLatin1(),
                title = level.descriptionField.toLatin1()] {
                return TableChoices(*table, key.constData(), title.constData());
            },
            true);
        // The first number is what the account leaves beside its base part: an account length of
        // 16 and a base length of 10 would pass 6.
        TypeRightJustified(*prefixes, CodeMasks.GLAccountLength - CodeMasks.GLBaseLength, level.width, true);
        grid.SetColumnEditor(QStringLiteral("prefix"), prefixes);
        if (level.level >= 2)
            Table.FieldByName(QStringLiteral("prefix")).SetEditMask(CodeMasks.GLPrefixEditMask);
    }
    if (TaxInUse() && KQTXDM != nullptr)
        grid.SetColumnEditor(QStringLiteral("taxgroup"),
            std::make_shared<ListColumnEditor>(
                [] { return TableChoices(KQTXDM->TAXGROUPS, "GGROUP", nullptr); }, true));
    grid.OnIndicatorClick = [this] { guarded([this] { RecordViewClick(); }); };
    InstallSetupGridMenu(*this, true);
    Editor->AskBeforeDroppingNew = false;
    Editor->ColumnHelp = { { QStringLiteral("location"), 873 }, { QStringLiteral("description"), 874 },
        { QStringLiteral("prefix"), 875 }, { QStringLiteral("poprefix"), 876 },
        { QStringLiteral("nextpono"), 877 }, { QStringLiteral("address1"), 878 },
        { QStringLiteral("address2"), 879 }, { QStringLiteral("city"), 880 },
        { QStringLiteral("state"), 881 }, { QStringLiteral("zip"), 882 }, { QStringLiteral("phone"), 883 },
        { QStringLiteral("fax"), 884 }, { QStringLiteral("ref1"), 885 }, { QStringLiteral("ref2"), 886 },
        { QStringLiteral("smsync"), 1011 }, { QStringLiteral("smlocation"), 1018 } };
    resize(780, 360);
}

void TLocMaint::RecordViewClick()
{
    // An empty table in dsInsert still holds the record being typed, so it may be viewed; an empty
    // one in any other state has nothing to show.
    if (!Table.Active() || (Table.IsEmpty() && Table.State() != TDataSetState::dsInsert))
        return;
    // Takes the grid's columns as they are now. The view lives on the stack, so a replacement for
    // RunDialog must be finished with it on return.
    TRecordView view(Table, Editor->Grid->Columns(), this);
    RunDialog(view);
}

void TLocMaint::Closing()
{
    StoreOrAskToDiscard(Table, QStringLiteral("A location without a code cannot be stored."));
}

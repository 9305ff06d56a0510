/*
 * Puts the field and store rules on a table of add-on codes and runs its open, append, delete and
 * close commands. An assignment passes through the field's validate handler, which throws to
 * refuse it, and then through its change handler, which rewrites the text into the stored form.
 * The cost code's two handlers share foundCostCode_, so validation has to run first. What a field
 * rule cannot see, a field that was never filled in, is caught when the record is stored.
 */
#include "invoices/AddChargesData.h"

#include "data/LockHandler.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

namespace {

// Shows a refusal as a message box and keeps the field's previous value.
[[noreturn]] void refuseWithMessage(const QString& message)
{
    dialogs().showMessage(message);
    throw EAbort();
}

bool hostAccountExists(const QString& account)
{
    // Without the host module no account is found, so accountValidate refuses anything but a
    // blank.
    if (KQGLDM == nullptr)
        return false;
    TtbTable& accounts = KQGLDM->GLACCOUNTS;
    openIfClosed(accounts);
    return accounts.Locate(QStringLiteral("AACCT"), account, loCaseInsensitive);
}

// The standard cost code as stored, when the host has it.
std::optional<QString> standardCostCode(const QString& code)
{
    if (KQJCDM == nullptr)
        return std::nullopt;
    TtbTable& codes = KQJCDM->STDCOSTCODES;
    openIfClosed(codes);
    if (!codes.Locate(QStringLiteral("SPHASE"), code, loCaseInsensitive))
        return std::nullopt;
    return codes.FieldByName(QStringLiteral("SPHASE")).AsString();
}

}

AddChargesData::AddChargesData(TtbDatabase& database)
{
    Codes.SetDatabase(&database);
    Codes.Name = QStringLiteral("Addons");
    Codes.SetTableName(QStringLiteral("addchg"));
    // The handlers hang on the field objects, so these have to exist before the lookups below,
    // while the table is still closed.
    Codes.PrepareFields();
    Codes.FieldByName(QStringLiteral("code")).OnValidate = [this](TField& f) { codeValidate(f); };
    Codes.FieldByName(QStringLiteral("account")).OnValidate = [this](TField& f) { accountValidate(f); };
    Codes.FieldByName(QStringLiteral("account")).OnChange = [this](TField& f) { accountChange(f); };
    Codes.FieldByName(QStringLiteral("costcode")).OnValidate = [this](TField& f) { costcodeValidate(f); };
    Codes.FieldByName(QStringLiteral("costcode")).OnChange = [this](TField& f) { costcodeChange(f); };
    Codes.BeforePost = [this](TDataSet& d) { BeforePost(d); };
}

void AddChargesData::Open() { Codes.Open(); }

void AddChargesData::AddNew()
{
    // A refused store throws before Append, so the user stays on the unfinished record.
    if (Codes.State() != TDataSetState::dsBrowse)
        Codes.Post();
    Codes.Append();
}

void AddChargesData::DeleteLine()
{
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete this record?")))
        return;
    // A new record is not in the table yet, so it is cancelled; the IsEmpty test keeps Delete off
    // a table without rows.
    if (Codes.State() == TDataSetState::dsInsert)
        Codes.Cancel();
    else if (!Codes.IsEmpty())
        Codes.Delete();
}

bool AddChargesData::CloseDown()
{
    if (Codes.State() == TDataSetState::dsEdit || Codes.State() == TDataSetState::dsInsert) {
        try {
            Codes.Post();
        } catch (const EAbort&) {
            // The refusal has been shown.
            if (!dialogs().confirmYesNo(
                    QStringLiteral("This add-on code could not be saved. Discard the changes?")))
                return false;
            // The pending record is dropped before the table is closed below.
            Codes.Cancel();
        } catch (const Exception& error) {
            dialogs().error(error.message());
            if (!dialogs().confirmYesNo(
                    QStringLiteral("This add-on code could not be saved. Discard the changes?")))
                return false;
            Codes.Cancel();
        }
    }
    Codes.Close();
    return true;
}

void AddChargesData::codeValidate(TField& field)
{
    if (IsBlank(field.AsString()))
        refuseWithMessage(QStringLiteral("\"Code\" field cannot be blank, please enter a Code"));
    // Only a record being inserted may take a code. Cancel gives up the whole edit, with changes
    // to other fields, before the refusal is thrown.
    if (Codes.State() != TDataSetState::dsInsert) {
        Codes.Cancel();
        throw Exception(QStringLiteral("You cannot modify an existing code. You must delete the record first "
                                       "and then add a new record."));
    }
}

void AddChargesData::accountValidate(TField& field)
{
    // A blank passes here, so the field can be emptied while editing; BeforePost refuses it at the
    // store.
    if (IsBlank(field.AsString()))
        return;
    if (!hostAccountExists(FormatGLAccount(field.AsString())))
        refuseWithMessage(QStringLiteral("Account not valid."));
}

void AddChargesData::accountChange(TField& field)
{
    const QString formatted = FormatGLAccount(field.AsString());
    // The assignment runs this handler again; the comparison ends that once the text equals its
    // formatted form.
    if (!IsBlank(field.AsString()) && field.AsString() != formatted)
        field.SetAsString(formatted);
}

void AddChargesData::costcodeValidate(TField& field)
{
    // Cleared first, so that a blank or refused entry leaves no earlier code for costcodeChange to
    // write.
    foundCostCode_.clear();
    const QString entry = field.AsString();
    if (IsBlank(entry))
        return;
    std::optional<QString> found = standardCostCode(entry);
    if (!found)
        found = standardCostCode(FormatCostCode(entry.toUpper()));
    if (!found) {
        dialogs().error(QStringLiteral("Cost Code does not exist!"));
        throw EAbort();
    }
    foundCostCode_ = *found;
}

void AddChargesData::costcodeChange(TField& field)
{
    if (!foundCostCode_.isEmpty() && field.AsString() != foundCostCode_) {
        // Copied and cleared before the assignment, which runs the validation again and fills the
        // member anew; the nested change then finds both texts equal and stops.
        const QString found = foundCostCode_;
        foundCostCode_.clear();
        field.SetAsString(found);
    }
}

void AddChargesData::BeforePost(TDataSet& codes)
{
    // Field validation runs on assignment, so a code never typed is first noticed here.
    if (IsBlank(codes.FieldByName(QStringLiteral("code")).AsString()))
        refuseWithMessage(QStringLiteral("\"Code\" field cannot be blank, please enter a Code"));
    if (IsBlank(codes.FieldByName(QStringLiteral("account")).AsString()))
        throw Exception(QStringLiteral("Account can not be blank"));
}

#pragma once
// The host codes held in CONTROL: the eight GL stock accounts and the SM
// clearing account, and the default cost code and category of the issues
// created from host billing. Typed codes are put into the host's key form and
// must exist in the host ledger; the settings editor installs these rules on
// the CONTROL fields while it is open and shows each account's description
// beside it.

#include <functional>
#include <optional>
#include <vector>

#include <QString>

class TtbTable;

struct ControlAccount {
    QString field; // the CONTROL field
    QString caption; // the caption on the settings page
    QString label; // the name of the label that shows its description
};

// The nine account fields: the eight of "GL Stock Accounts" in page order,
// then "SM Clearing Account".
const std::vector<ControlAccount>& ControlAccounts();

// The message of a typed account the host does not have.
inline const QString AccountMissing = QStringLiteral("Account does not exist");
// Shown once when the host GL tables cannot be opened.
inline const QString LedgerUnavailable
    = QStringLiteral("Some General Ledger and/or Tax records were unavailable.  "
                     "You may need to upgrade your General Ledger and/or Tax Data.");

// The key form of an account as the fields keep it: a base account
// (FormatGLBase) when the host GL uses prefixes, else a full account
// (FormatGLAccount); blank stays empty.
QString ControlAccountKey(const QString& account);

// The mask of the account fields: the base-account mask with prefixes in
// use, else the full-account mask.
QString ControlAccountMask();

// The host table an account is looked up in (GLBASE or GLACCOUNTS), its key
// and title fields; null table without the host GL.
struct AccountLookup {
    TtbTable* table = nullptr;
    QString keyField;
    QString titleField;
};
AccountLookup ControlAccountLookup();

// Opens the lookup tables of the accounts; false (nothing thrown) when the
// host GL is absent or its tables cannot be opened.
bool OpenAccountLookup();

// The title of account in the host GL; nothing when it is not there (or no
// host GL is open). Throws EDatabaseError when the table cannot be read.
std::optional<QString> AccountDescription(const QString& account);

// Called with a field and the description to show beside it (empty: clear).
using AccountLabelWriter = std::function<void(const QString& field, const QString& description)>;

// Installs on control's fields: accounts reformatted on change and checked
// against the host GL on validate (a missing one clears its label, shows
// AccountMissing and aborts; a found one shows its title through writeLabel);
// sndefaultjcc and sndefaultcat reformatted and checked against the host's
// standard cost codes and categories ("Cost Code X does not exist!").
void InstallControlCodeRules(TtbTable& control, AccountLabelWriter writeLabel);
// Takes them off again.
void RemoveControlCodeRules(TtbTable& control);

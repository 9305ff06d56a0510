#pragma once
// Which report design prints an order. A user may have a design of his own
// per order type (USERS poformat1..poformat4); otherwise the company's
// journal design of the type's kind prints it, and a fax goes out with the
// "PO Fax Format" design. The print dialog offers the designs registered
// under the company's order menu group (POCTRL poformmenu, subformmenu for
// subcontracts) to users allowed to change designs.

#include <QString>
#include <QStringList>

class TDataSet;
class TtbTable;

namespace orders {

// SYSJRNLS kinds: type 1 "PO Format" (1), 2 "Blanket Order Format" (24),
// 3 "Unit Rate Order Format" (23), 4 "Subcontract Format" (5).
int OrderFormatJournalKind(int orderType);
inline constexpr int FaxFormatJournalKind = 2;

// What the order options of a user say about printing; found false (and
// everything empty, zero or false) when USERS has no record of the user.
struct UserPrintOptions {
    bool found = false;
    QString formats[4]; // poformat1..poformat4
    bool changeDesign = false; // podesignchg
    bool changeDesignOfType[4] = {}; // podesignchg, podesign2chg..podesign4chg
    bool printUncommitted = false; // printucpo
    double approvalLimit = 0; // poapplmt
};

// Reads userId's record of users (found without regard to case; opened when
// closed). Throws EDatabaseError when USERS cannot be read.
UserPrintOptions ReadUserPrintOptions(TtbTable& users, const QString& userId);

// The rname of every rmenu entry whose menu group is group, each once, in
// registry order; none for an empty group. The group is compared as a quoted
// value, so a quote in it selects exactly that group.
QStringList MenuGroupDesigns(TtbTable& rmenu, const QString& group);

// The design list and starting design of the print dialog for an order of
// potype: the menu group's designs (poctrl's current record: subformmenu for
// type "4", poformmenu otherwise), the user's design of the type or else the
// journal design of its kind, and whether the user may pick another (his
// type's flag and podesignchg; a user without a record may).
struct PrintDesignChoice {
    QStringList designs;
    QString design;
    bool changeAllowed = true;
};
PrintDesignChoice ChooseOrderPrintDesign(const QString& potype, const UserPrintOptions& user, TtbTable& rmenu,
    TtbTable& sysjrnls, const TDataSet& poctrl);

// The design of an order's output without the dialog: the user's design of
// the type or else the journal design of its kind; for a fax the journal
// design of the kind, then the fax design when one is set.
QString UserOrderFormat(bool fax, const QString& potype, const UserPrintOptions& user, TtbTable& sysjrnls);

}

#pragma once
// What the three send windows (orders, invoices, inventory costs) share: the
// values that differ between them, the posting sequence raised first in the
// send's transaction, and the start of the host's import after the file is
// saved (StartHostImport): the host's macro runner with the window's macro
// file, else, with auto import on, the host module program on its import
// task, with a one-time offer to switch auto import on.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include <QVariant>

class InheritedLock;
class TDataSet;
class TtbTable;
class TtbDatabase;
struct StoreTable;

struct SendKind {
    QString caption;
    int postingFlag = 0; // USERPOST post1..post3
    QString sequenceField; // CONTROL field numbering the sends
    QString lastSendField; // CONTROL date of the last send
    QString fileName; // the import file
    QString macroField; // CONTROL field naming the macro file
    QString dontOfferField; // CONTROL "do not offer auto import again"
    QString programValue; // installation setting naming the host program
    QString programDefault;
    QString task; // the host program's import task ("7045", run as " mti 7045 ")
    int journal = 0; // SYSJRNLS JrnID of the window's journal
    int helpContext = 0;
    QString offerFirstLine; // the Auto Import offer's first and last memo lines
    QString offerLastLine;
    QString nothingSent; // shown when the file holds no line
    // The program started after the first for a second file (inventory
    // costs: the equipment program for Eqexport.Txt); empty for none.
    QString secondProgramValue = {};
    QString secondProgramDefault = {};
    // F1's topic where the focused control names none; 0: helpContext.
    int windowHelpContext = 0;
};

namespace SendKinds {
const SendKind& Orders();
const SendKind& Invoices();
const SendKind& InventoryCosts();
}

// Who starts the host's import and how the user is asked.
struct HostImportContext {
    QString hostSystemFolder;
    QString companyFolder;
    QString userId;
    QString credential; // one argument of its own, never logged
    // Shows the Auto Import offer with lines; dontShowAgain holds the check
    // box and comes back as the user left it. True for "Enable".
    std::function<bool(const QStringList& lines, bool& dontShowAgain)> offerAutoImport;
};

// The five memo lines of the Auto Import offer.
QStringList AutoImportOfferLines(const SendKind& kind);

// A table of the central database opened for a send on index, its
// held-record handler naming description.
void OpenForSend(TtbTable& table, const char* name, const char* index, const QString& description);
// A host file opened (or re-read when open) and put on index.
void OpenHostFile(TtbTable& table, const char* index);

// Writes values (field, value) into the rows of store, each a record id the
// send claimed for its transaction (ClaimCurrentForTransaction): prepared
// statements write the fields of up to 64 rows each (an edit and post of
// each row would re-read and compare all of its fields), and the data sets
// read them afresh after. Each statement counts as one write (FaultInjection).
void MarkRows(const StoreTable& store, const std::vector<qint64>& rows,
    const std::vector<std::pair<QString, QVariant>>& values);

// CONTROL's one record, opened on database for a send (its held-record
// handler set), at its record.
void OpenControl(TDataSet& control);

// Raises the kind's sequence in CONTROL by one, sets its last-send date to
// today and returns the new sequence: the first step of a send's transaction.
int RaiseSendSequence(TDataSet& control, const SendKind& kind);

// Made before the host's programs start; each program started inherits
// them and holds them until it ends (the inventory-cost send's import locks).
using ImportLockMaker = std::function<std::vector<std::unique_ptr<InheritedLock>>()>;

// Starts the host's import after the file of a send with at least one line
// was saved (CONTROL open at its record; the offer's answer and tick are
// stored in it). With auto import, secondFile starts the kind's second
// program after the first, on the same task. With lockImports, the locks it
// makes are taken once the offer is answered, when a program is to start,
// and handed on to each program started. Throws Exception when a program
// cannot be started or the lock cannot be taken.
void StartHostImport(const SendKind& kind, TDataSet& control, const HostImportContext& context,
    bool secondFile = false, const ImportLockMaker& lockImports = {});

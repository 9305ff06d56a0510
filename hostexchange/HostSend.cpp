/*
 * Supplies the fixed values of each kind of send and the steps the sends share, from opening
 * tables to launching the host's import. A SendKind tells the functions which CONTROL fields to
 * read and write, so RaiseSendSequence and StartHostImport need no branch per kind. Both work on
 * the record the CONTROL data set stands on, so OpenControl has to come before them. MarkRows
 * bypasses the data sets and updates the store with its own SQL, in batches.
 */
#include "hostexchange/HostSend.h"

#include <algorithm>

#include <QDate>

#include "data/LockHandler.h"
#include "data/PostingFlags.h"
#include "data/host/HostProgramSettings.h"
#include "host/HostTaskCommand.h"
#include "maintenance/StoreTables.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"
#include "platform/db/DataSet.h"
#include "platform/db/Table.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/os/InheritedLock.h"
#include "platform/settings/Paths.h"

namespace {

// Rows a statement of MarkRows marks: a statement per row costs a third more
// than the row's own update; beyond some dozens, more rows save little.
constexpr int kMarkedPerStatement = 64;

}

namespace SendKinds {

const SendKind& Orders()
{
    // The values are matched to SendKind's fields by position, so a field added or moved in the
    // struct must be added or moved here and in the other two kinds. The second program and
    // windowHelpContext are left at their defaults: no second program, and 0, which means
    // helpContext. The object is built on the first call and lives until the program ends, so
    // callers may keep the reference.
    static const SendKind kind {
        QStringLiteral("Send Purchase Orders to Job Cost"),
        PostingFlag::SendOrders,
        QStringLiteral("kqcmpostseq"),
        QStringLiteral("lastjcpostdate"),
        QStringLiteral("JCCommit.TXT"),
        QStringLiteral("jccmmacro"),
        QStringLiteral("autoimportmess"),
        JobCostProgramValue,
        JobCostProgramDefault,
        QStringLiteral("7045"),
        10,
        1502,
        QStringLiteral("When sending information to other accounting modules you should setup an import and "
                       "update macro to perform these tasks for you.  Alternatively you can enable an Auto "
                       "Import function which will launch the Import Commitments task in Job Cost."),
        QStringLiteral("Please note that you may need to fill in the file name for the import.The file name for "
                       "the send orders function is JCCOMMIT.TXT."),
        QStringLiteral("There were no Orders to send to Job Cost."),
    };
    return kind;
}

const SendKind& Invoices()
{
    static const SendKind kind {
        QStringLiteral("Send Invoices To Accounts Payable"),
        PostingFlag::SendInvoices,
        QStringLiteral("kqappostseq"),
        QStringLiteral("lastappostdate"),
        QStringLiteral("APInv.txt"),
        QStringLiteral("apinmacro"),
        QStringLiteral("autoimportmess2"),
        AccountsPayableProgramValue,
        AccountsPayableProgramDefault,
        QStringLiteral("7045"),
        11,
        1510,
        QStringLiteral("When sending information to other accounting modules you should setup an import and "
                       "update macro to perform these tasks for you.  Alternatively you can enable an Auto "
                       "Import function which will launch the Import Invoices task in Accounts Payable."),
        QStringLiteral("Please note that you may need to fill in the file name for the import.The file name for "
                       "the send orders function is APINV.TXT."),
        QStringLiteral("There were no Invoices to send to Accounts Payable."),
    };
    return kind;
}

const SendKind& InventoryCosts()
{
    // Alone among the kinds, this one fills the last three fields: the equipment program for the
    // second file, and a window help topic that differs from helpContext.
    static const SendKind kind {
        QStringLiteral("Send Inventory Costs to Job Cost"),
        PostingFlag::SendInventoryCosts,
        QStringLiteral("kqpostseq"),
        QStringLiteral("lasticpostdate"),
        QStringLiteral("icexport.Txt"),
        QStringLiteral("jcdcmacro"),
        QStringLiteral("autoimportmess3"),
        JobCostProgramValue,
        JobCostProgramDefault,
        QStringLiteral("7040"),
        19,
        2500,
        QStringLiteral("When sending information to other accounting modules you should setup an import and "
                       "update macro to perform these tasks for you.  Alternatively you can enable an Auto "
                       "Import function which will launch the Import Direct Costs task in Job Cost and the "
                       "Import Entries task in Equipment Cost."),
        QStringLiteral("Please note that you may need to fill in the file name for the import.The file name for "
                       "the send inventory costs function is ICEXPORT.TXT for Job Cost and EQEXPORT.TXT for "
                       "Equipment Cost."),
        QStringLiteral("There were no inventory transactions to send to Job Cost."),
        EquipmentProgramValue,
        EquipmentProgramDefault,
        920,
    };
    return kind;
}

}

QStringList AutoImportOfferLines(const SendKind& kind)
{
    return { kind.offerFirstLine, QString(), QStringLiteral("Would you like to enable this now?"),
        QStringLiteral(" "), kind.offerLastLine };
}

void OpenForSend(TtbTable& table, const char* name, const char* index, const QString& description)
{
    table.SetTableName(QString::fromLatin1(name));
    table.SetIndexFieldNames(QString::fromLatin1(index));
    // One handler serves both errors, and it is in place before Open, so no edit or post can run
    // without it.
    table.OnEditError = table.OnPostError = LockedRecordHandler(description);
    table.Open();
}

void OpenHostFile(TtbTable& table, const char* index)
{
    // A file left open by earlier work is read again, so the send does not go by rows read before.
    // The index is set last, on either path.
    if (!table.Active())
        table.Open();
    else
        table.Refresh();
    table.SetIndexFieldNames(QString::fromLatin1(index));
}

void MarkRows(const StoreTable& store, const std::vector<qint64>& rows,
    const std::vector<std::pair<QString, QVariant>>& values)
{
    // With no rows the loop would run no statement, yet endWrite would still be called; returning
    // here leaves the store untouched.
    if (rows.empty())
        return;
    QStringList assignments;
    std::vector<QVariant> stored;
    for (const auto& [field, value] : values) {
        // The value is pushed before its placeholder is numbered, so the size is already its
        // 1-based position: the first field gets ?1, the second ?2.
        stored.push_back(store.stored(field, value));
        assignments << QStringLiteral("%1 = ?%2").arg(db::quoteIdentifier(field)).arg(stored.size());
    }
    // The record ids are numbered on from the values. With two fields they start at ?3, and a full
    // batch runs to ?66.
    const int firstId = int(stored.size()) + 1;
    // The statement that marks `count` rows, prepared once per connection.
    const auto marking = [&](int count) -> db::SqlStatement& {
        QStringList ids;
        for (int n = 0; n < count; ++n)
            ids << QStringLiteral("?%1").arg(firstId + n);
        // The number of ids is part of the SQL text, so a full batch and a shorter one are two
        // different cached statements.
        return store.sql().cached(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                .arg(store.table, assignments.join(QStringLiteral(", ")),
                    db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)), ids.join(QStringLiteral(", "))));
    };
    // The full-size statement is looked up once and reused, which saves building its text for each
    // batch. Only the last batch can be shorter, so full is not used again after another statement
    // has been fetched. With 150 rows the batches are 64, 64 and 22; with fewer than 64 rows full
    // stays null and is not touched.
    db::SqlStatement* full = nullptr;
    for (std::size_t at = 0; at < rows.size(); at += kMarkedPerStatement) {
        const int count = int(std::min(rows.size() - at, std::size_t(kMarkedPerStatement)));
        if (count == kMarkedPerStatement && full == nullptr)
            full = &marking(count);
        // Called before each batch, so that each statement counts as one write; endWrite follows
        // once, after the last.
        store.beginWrite();
        db::StatementScope statement(count == kMarkedPerStatement ? *full : marking(count));
        for (std::size_t n = 0; n < stored.size(); ++n)
            statement->bind(int(n) + 1, stored[n]);
        for (int n = 0; n < count; ++n)
            statement->bindInt(firstId + n, rows[at + std::size_t(n)]);
        statement->step();
    }
    store.endWrite();
}

void OpenControl(TDataSet& control)
{
    // A handler the caller has already set on the edit error is kept, and the post handler is then
    // left alone too.
    if (!control.OnEditError)
        control.OnEditError = control.OnPostError = LockedRecordHandler(QStringLiteral("company settings"));
    if (!control.Active())
        control.Open();
    else
        control.Refresh();
    control.First();
}

int RaiseSendSequence(TDataSet& control, const SendKind& kind)
{
    control.Edit();
    // Read after Edit, from the record as it is being edited. A stored 41 gives 42, which is both
    // written back and returned, so the caller's number matches CONTROL once Post succeeds.
    const int sequence = control.FieldByName(kind.sequenceField).AsInteger() + 1;
    control.FieldByName(kind.sequenceField).SetValue(sequence);
    control.FieldByName(kind.lastSendField).SetValue(QDate::currentDate());
    control.Post();
    return sequence;
}

void StartHostImport(const SendKind& kind, TDataSet& control, const HostImportContext& context, bool secondFile,
    const ImportLockMaker& lockImports)
{
    auto field = [&control](const QString& name) -> TField& { return control.FieldByName(name); };
    const QString macro = field(kind.macroField).AsString().trimmed();
    // The offer is made only when nothing would start otherwise: no macro, auto import off, the
    // tick not set earlier, and a callback given to ask with. A macro name of blanks counts as
    // none, because it was trimmed.
    if (macro.isEmpty() && !field(QStringLiteral("autoimport")).AsBoolean()
        && !field(kind.dontOfferField).AsBoolean() && context.offerAutoImport) {
        bool dontShowAgain = false;
        const bool enable = context.offerAutoImport(AutoImportOfferLines(kind), dontShowAgain);
        // The tick is kept whatever button closed the offer.
        if (enable || dontShowAgain) {
            control.Edit();
            if (enable)
                field(QStringLiteral("autoimport")).SetValue(true);
            if (dontShowAgain)
                field(kind.dontOfferField).SetValue(true);
            control.Post();
        }
    }
    // Read again from the record, since the offer may just have switched it on; the import then
    // starts in this same send.
    const bool autoImport = field(QStringLiteral("autoimport")).AsBoolean();
    if (macro.isEmpty() && !autoImport)
        return;
    // Made after the offer is answered and after the early return, so no lock is held while the
    // user decides or when no program will start. The vector keeps the send's own hold until this
    // function ends, which spans the start of both programs.
    const std::vector<std::unique_ptr<InheritedLock>> locks
        = lockImports ? lockImports() : std::vector<std::unique_ptr<InheritedLock>> {};
    auto start = [&locks](const QString& program, const QStringList& arguments, const QString& folder) {
        // Made afresh for each program and in place before startProgram, so the new process can
        // inherit the locks. They are dropped when this lambda returns, which limits the handing
        // on to this one start.
        std::vector<std::unique_ptr<InheritedLock::HandedOn>> handedOn;
        for (const std::unique_ptr<InheritedLock>& lock : locks)
            handedOn.push_back(std::make_unique<InheritedLock::HandedOn>(*lock));
        desktopLauncher().startProgram(program, arguments, folder);
    };
    // A macro takes precedence over auto import, and secondFile then plays no part: only the macro
    // runner is started.
    if (!macro.isEmpty()) {
        // The folder is put before the name as it is stored, without JoinPath, so the field has to
        // end in its own separator.
        const QString macroFile = field(QStringLiteral("macrofilelocation")).AsString() + macro;
        start(Paths::JoinPath(context.hostSystemFolder,
                  HostProgramSetting(MacroRunnerProgramValue, MacroRunnerProgramDefault)),
            { macroFile, context.userId, context.credential }, field(QStringLiteral("exporttextfile")).AsString());
    } else {
        auto startImport = [&](const QString& value, const QString& fallback) {
            start(Paths::JoinPath(context.hostSystemFolder, HostProgramSetting(value, fallback)),
                HostTaskCommand::importTask(kind.task, context.userId, context.credential), context.companyFolder);
        };
        startImport(kind.programValue, kind.programDefault);
        // Both programs get the same task number. Orders and invoices name no second program, so
        // secondFile has no effect for them.
        if (secondFile && !kind.secondProgramValue.isEmpty())
            startImport(kind.secondProgramValue, kind.secondProgramDefault);
    }
}

#include "inquiries/ChangeOrderImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ImportFileFields.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/PostingFlags.h"
#include "data/TransactionCounter.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "orders/ChangeOrderCommit.h"
#include "orders/ChangeOrderNumbering.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/sheet/Workbook.h"

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::text;

namespace {

const QString kChangeOrderSheet = QStringLiteral("Sheet1");
const QString addedOutcome = QStringLiteral(" ADDED.");

bool blankSheetText(const QString& value) { return value.trimmed().isEmpty(); }

// The columns the import reads, by name.
enum class SheetColumn {
    OrderNum,
    CO,
    CommitItemNumber,
    CODate,
    ItemDesc,
    Job,
    Tradecode,
    OrderQty,
    OrderPrice,
    OrderAmt,
    TaxGroup,
    Tax,
    RtnPercent,
    Extra,
    DelvDate,
};
constexpr int sheetColumnCount = int(SheetColumn::DelvDate) + 1;

// Literals, so that naming a column in a row's check costs no copy.
const QString sheetColumnNames[sheetColumnCount]
    = { QStringLiteral("OrderNum"), QStringLiteral("CO"), QStringLiteral("CommitItem Number"),
          QStringLiteral("CO Date"), QStringLiteral("ItemDesc"), QStringLiteral("Job"),
          QStringLiteral("Tradecode"), QStringLiteral("OrderQty"), QStringLiteral("OrderPrice"),
          QStringLiteral("OrderAmt"), QStringLiteral("Tax Group"), QStringLiteral("Tax"),
          QStringLiteral("Rtn Percent"), QStringLiteral("Extra"), QStringLiteral("DelvDate") };

const QString& sheetColumnName(SheetColumn column) { return sheetColumnNames[int(column)]; }

QString messageOf(const std::exception& failure)
{
    if (const auto* known = dynamic_cast<const Exception*>(&failure))
        return known->message();
    if (dynamic_cast<const EAbort*>(&failure) != nullptr)
        return QStringLiteral("A record it needs is in use by another workstation.");
    return QString::fromUtf8(failure.what());
}

}

struct TImportCOsDM::Row {
    int record = 0;
    bool empty = true;
    // Why the row is refused before anything is looked up; empty when it is not.
    QString refusal;
    QString order;
    QString changeOrder;
    int line = 0;
    QDate changeDate;
    QString description;
    QString job;
    QString costCode;
    std::optional<double> quantity;
    std::optional<double> price;
    std::optional<double> amount;
    QString taxGroup;
    std::optional<double> tax;
    QString retention;
    QString extra;
    QDate delivery;
};

// The run's files, opened once, and the change order its rows are adding to.
struct TImportCOsDM::Run {
    Run(TtbDatabase& database, TtbTable& control)
        : database(database)
        , lineNumbers(control, "ponextlineno")
        , quantities(database)
        , orders(&database)
        , lines(&database)
        , lineSequences(&database)
        , changes(&database)
        , changeLines(&database)
    {
        OpenGuardedTable(orders, "poheader", "ponumber", "order");
        OpenGuardedTable(lines, "podetail", "ponumber;polineno", "order line");
        OpenGuardedTable(lineSequences, "podetail", "ponumber;poline", "order line");
        OpenGuardedTable(changes, "povar", "ponumber;povarno", "change order");
        OpenGuardedTable(changeLines, "povardet", "ponumber;povarno;polineno", "change order line");
    }

    // A failed change order leaves no record half-changed in a table, and
    // what a table holds is read again once its writes were undone.
    void Undo()
    {
        for (TtbTable* table : tables())
            if (table->Active()) {
                if (editing(*table))
                    table->Cancel();
                table->CancelRange();
            }
        database.RollbackToMark();
        for (TtbTable* table : tables())
            table->Refresh();
    }
    std::array<TtbTable*, 5> tables() { return { &orders, &lines, &lineSequences, &changes, &changeLines }; }

    // The rows of one change order, checked and kept until its last is read,
    // so that its total, and so whether it is committed, is known before
    // anything of it is written.
    struct OpenChangeOrder {
        QString sheetOrder, sheetChangeOrder; // as the sheet gives them
        QString order, vendor, vendorName; // as stored
        std::vector<std::pair<Row, qsizetype>> rows; // with each one's line of the log
        QSet<int> lineSequences;
        double amount = 0, tax = 0;
    };

    // The fields a row's codes and numbers are stored in (each must fit
    // there), found once for the sheet.
    struct CheckedFields {
        const ImportField orderNumber { QStringLiteral("POHEADER"), QStringLiteral("ponumber") };
        const ImportField job { QStringLiteral("PODETAIL"), QStringLiteral("job") };
        const ImportField costCode { QStringLiteral("PODETAIL"), QStringLiteral("costcode") };
        const ImportField taxGroup { QStringLiteral("PODETAIL"), QStringLiteral("taxgroup") };
        const ImportField extra { QStringLiteral("PODETAIL"), QStringLiteral("extra") };
        const ImportField orderLine { QStringLiteral("PODETAIL"), QStringLiteral("poline") };
        const ImportField changeLine { QStringLiteral("POVARDET"), QStringLiteral("poline") };
        const ImportField changeQuantity { QStringLiteral("POVARDET"), QStringLiteral("qtyordered") };
        const ImportField lineQuantity { QStringLiteral("PODETAIL"), QStringLiteral("revqtyordered") };
        const ImportField changeRate { QStringLiteral("POVARDET"), QStringLiteral("unitrate") };
        const ImportField changeValue { QStringLiteral("POVARDET"), QStringLiteral("extendedvalue") };
        const ImportField lineValue { QStringLiteral("PODETAIL"), QStringLiteral("revextendedvalue") };
        const ImportField changeTax { QStringLiteral("POVARDET"), QStringLiteral("taxamount") };
        const ImportField changeOrderAmount { QStringLiteral("POVAR"), QStringLiteral("povaramount") };
    };
    const CheckedFields fields;
    TtbDatabase& database;
    // The order line ids, drawn in memory and stored once at the commit.
    TransactionCounter lineNumbers;
    QuantitiesOnOrder quantities;
    TtbTable orders, lines, lineSequences, changes, changeLines;
    int columns[sheetColumnCount] = {};
    std::optional<OpenChangeOrder> open;
    double limit = 0;
    // Dates typed as text are read in the program's form, its separator
    // switched for the run once a date reads only so.
    QString dateFormat = FormatSettings::ShortDateFormat();
    // The date of a change order the sheet gives none, read once per run.
    QDate today = QDate::currentDate();
    // The accounts of a line's codes and vendor, asked of the ledger once.
    QHash<QString, QString> accounts;
};

TImportCOsDM::TImportCOsDM(TQZDM& module)
    : module_(module)
{
}

TImportCOsDM::~TImportCOsDM() = default;

void TImportCOsDM::OpenSourceFile(const QString& path)
{
    if (path.trimmed().isEmpty())
        throw Exception(QStringLiteral("The source file name cannot be blank"));
    // Opened once, never through a link nor waiting on a pipe.
    const OpenedImportFile file(path, QStringLiteral("Source File does not Exist!"));
    const QString refusal = QStringLiteral("Your source file could not be opened.  Please make sure it is an "
                                           "excel file and that the first sheet is named \"Sheet1\"");
    // Any other cause (an empty or damaged workbook, one too large to read)
    // is given as the workbook layer words it: the refusal below would send
    // the user looking for a wrong file type or sheet name.
    try {
        workbook_ = std::make_unique<sheet::Workbook>(sheet::Workbook::read(file.Bytes(), path));
    } catch (const sheet::ENotAWorkbook&) {
        throw Exception(refusal);
    }
    sheetIndex_ = -1;
    for (int s = 0; s < workbook_->sheetCount(); ++s)
        if (workbook_->sheet(s).name().compare(kChangeOrderSheet, Qt::CaseInsensitive) == 0)
            sheetIndex_ = s;
    if (sheetIndex_ < 0)
        throw Exception(refusal);
    path_ = path;
}

int TImportCOsDM::RowCount() const
{
    return workbook_ && sheetIndex_ >= 0 ? std::max(0, workbook_->sheet(sheetIndex_).lastRow() - 1) : 0;
}

TImportCOsDM::Row TImportCOsDM::readRow(int sheetRow) const
{
    const sheet::Worksheet& sheet = workbook_->sheet(sheetIndex_);
    const int* columns = run_->columns;
    const Run::CheckedFields& fields = run_->fields;
    Row row;
    row.record = sheetRow - 1;
    if (const auto cells = sheet.rows().find(sheetRow); cells != sheet.rows().end())
        for (const auto& [c, cell] : cells->second)
            row.empty = row.empty && cell.type == sheet::CellType::Blank;
    if (row.empty)
        return row;
    // The first reason found refuses the row.
    const auto refuse = [&row](const QString& reason) {
        if (row.refusal.isEmpty())
            row.refusal = reason;
    };
    // Text columns give the cell as the sheet shows it; a missing column
    // reads as empty. No stored text may hold a NUL character.
    const auto textOf = [&](SheetColumn column) {
        const int c = columns[int(column)];
        const QString shown = c > 0 ? sheet.text(sheetRow, c) : QString();
        if (HoldsNulCharacter(shown))
            refuse(sheetColumnName(column) + QStringLiteral(" holds a NUL character"));
        return shown;
    };
    // A code is refused when longer than its field: cut, it would be
    // another record's.
    const auto codeOf = [&](SheetColumn column, const QString& code, const ImportField& field) {
        refuse(field.CodeTooLong(sheetColumnName(column), code));
    };
    // A number column: a number cell's value or a text cell read as a
    // number; nothing when blank. Refused when it is none, is not finite or
    // does not fit where it is stored.
    const auto numberOf
        = [&](SheetColumn column, std::initializer_list<const ImportField*> storedIn) -> std::optional<double> {
        const int c = columns[int(column)];
        const sheet::Cell* cell = c > 0 ? sheet.cell(sheetRow, c) : nullptr;
        const sheet::CellType type = cell != nullptr ? cell->type : sheet::CellType::Blank;
        if (type == sheet::CellType::Blank)
            return std::nullopt;
        std::optional<double> value;
        // What a refusal quotes: a number cell's text is only made for one.
        QString given;
        if (type == sheet::CellType::Number) {
            // The rule that reads a number's text decides what a number an
            // import may store is.
            value = ImportNumberOf(cell->number);
        } else {
            given = textOf(column).trimmed();
            if (type == sheet::CellType::Text && given.isEmpty())
                return std::nullopt;
            if (type == sheet::CellType::Text)
                value = ReadImportNumber(given);
        }
        const auto refuseAs = [&](const QString& cause) {
            if (type == sheet::CellType::Number)
                given = QString::number(cell->number);
            refuse(sheetColumnName(column) + QStringLiteral(" ") + given + cause);
            return std::nullopt;
        };
        if (!value)
            return refuseAs(QStringLiteral(" is not a number"));
        for (const ImportField* stored : storedIn)
            if (!stored->Fits(*value))
                return refuseAs(QStringLiteral(" does not fit its field"));
        return value;
    };
    // A date cell, or a date typed in ISO form or in the program's own;
    // anything else refuses the row rather than leave the date out.
    const auto dateOf = [&](SheetColumn column) {
        const int c = columns[int(column)];
        if (c <= 0 || sheet.type(sheetRow, c) == sheet::CellType::Blank)
            return QDate();
        const QVariant value = sheet.value(sheetRow, c);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        const QString given = sheet.text(sheetRow, c).trimmed();
        if (given.isEmpty())
            return QDate();
        QDate date = QDate::fromString(given, Qt::ISODate);
        if (!date.isValid())
            date = ReadImportDateSwitching(given, run_->dateFormat);
        if (!date.isValid())
            refuse(sheetColumnName(column) + QStringLiteral(" ") + given + QStringLiteral(" is not a date"));
        return date;
    };
    row.order = textOf(SheetColumn::OrderNum).trimmed();
    codeOf(SheetColumn::OrderNum, row.order, fields.orderNumber);
    row.changeOrder = textOf(SheetColumn::CO);
    bool whole = false;
    row.changeOrder.trimmed().toInt(&whole);
    if (!whole)
        refuse(QStringLiteral("CO ") + row.changeOrder.trimmed() + QStringLiteral(" is not a whole number"));
    if (const std::optional<double> line
        = numberOf(SheetColumn::CommitItemNumber, { &fields.orderLine, &fields.changeLine })) {
        if (*line != std::floor(*line))
            refuse(QStringLiteral("CommitItem Number ") + QString::number(*line) + QStringLiteral(" is not a whole number"));
        row.line = int(*line);
    }
    row.changeDate = dateOf(SheetColumn::CODate);
    row.description = textOf(SheetColumn::ItemDesc);
    row.job = textOf(SheetColumn::Job);
    codeOf(SheetColumn::Job, LettersAndDigits(row.job), fields.job);
    row.costCode = textOf(SheetColumn::Tradecode);
    codeOf(SheetColumn::Tradecode, LettersAndDigits(row.costCode), fields.costCode);
    row.quantity = numberOf(SheetColumn::OrderQty, { &fields.changeQuantity, &fields.lineQuantity });
    row.price = numberOf(SheetColumn::OrderPrice, { &fields.changeRate });
    row.amount = numberOf(SheetColumn::OrderAmt, { &fields.changeValue, &fields.lineValue });
    row.taxGroup = textOf(SheetColumn::TaxGroup);
    codeOf(SheetColumn::TaxGroup, row.taxGroup, fields.taxGroup);
    row.tax = numberOf(SheetColumn::Tax, { &fields.changeTax });
    if (const std::optional<double> retention = numberOf(SheetColumn::RtnPercent, {}))
        row.retention = QString::number(*retention);
    row.extra = textOf(SheetColumn::Extra);
    codeOf(SheetColumn::Extra, row.extra, fields.extra);
    row.delivery = dateOf(SheetColumn::DelvDate);
    return row;
}

QStringList TImportCOsDM::ImportChangeOrders(const std::function<void(int done, int total)>& step)
{
    notCommitted_.clear();
    // A commit is refused before anything is written, as the change-order
    // window refuses it: while orders are being sent, and without a user,
    // whose limit it is held to.
    if (Committed && GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendOrders))
        throw Exception(PostingInProgressMessage());
    if (Committed && UserID.isEmpty())
        throw Exception(QStringLiteral("There is no current user, so the change orders cannot be committed."));
    run_ = std::make_unique<Run>(module_.KQDATA, module_.POCtl);
    if (Committed)
        run_->limit = orders::ChangeOrderCommitLimit(UserID);
    const sheet::Worksheet& sheet = workbook_->sheet(sheetIndex_);
    for (int column = 0; column < sheetColumnCount; ++column)
        run_->columns[column] = sheet.findColumn(sheetColumnNames[column]);

    QStringList log;
    const int total = RowCount();
    try {
        TransactionGuard transaction(run_->database);
        for (int sheetRow = 2; sheetRow <= total + 1; ++sheetRow) {
            checkSheetRow(readRow(sheetRow), log);
            // Every row moves the progress on, a rejected or empty one too.
            if (step)
                step(sheetRow - 1, total);
        }
        writeChangeOrder(log);
        transaction.Commit();
    } catch (...) {
        for (TtbTable* table : run_->tables())
            if (table->Active() && editing(*table))
                table->Cancel();
        notCommitted_.clear();
        throw;
    }
    QByteArray text;
    for (const QString& entry : std::as_const(log))
        text += entry.toUtf8() + "\r\n";
    const QString failure = SaveFileWhole(LogFile(), text);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("ImportCOLog.txt cannot be written: ") + failure);
    return log;
}

QString TImportCOsDM::LogFile() const
{
    return QDir(QFileInfo(path_).absolutePath()).filePath(QStringLiteral("ImportCOLog.txt"));
}

void TImportCOsDM::checkSheetRow(const Row& row, QStringList& log)
{
    if (row.empty)
        return;
    const QString line = QStringLiteral("Line ") + QString::number(row.record);
    if (row.changeOrder.trimmed() == QLatin1String("0")) {
        log << line + QStringLiteral(" rejected.  Change Order ID = 0.");
        return;
    }
    if (!row.refusal.isEmpty()) {
        log << line + QStringLiteral(" rejected.  ") + row.refusal + QLatin1Char('.');
        return;
    }
    Run& run = *run_;
    // A row of the open change order is of an order already found: it is
    // not sought again.
    const bool joinsOpen = run.open && row.order.compare(run.open->sheetOrder, Qt::CaseInsensitive) == 0
        && row.changeOrder == run.open->sheetChangeOrder;
    try {
        // Matched trimmed and whatever its letter case, as every import
        // finds an order.
        const bool orderFound = joinsOpen || RetryBusyRead(run.orders, QStringLiteral("order"), [&] {
            return run.orders.FindKey({ row.order })
                && text(run.orders, "ponumber").trimmed().compare(row.order, Qt::CaseInsensitive) == 0;
        });
        if (!orderFound) {
            log << line + QStringLiteral(" rejected.  Order does not exist.");
            return;
        }
        // The open change order's lines are not written yet.
        const QString order = joinsOpen ? run.open->order : text(run.orders, "ponumber");
        if ((run.open && run.open->order == order && run.open->lineSequences.contains(row.line))
            || RetryBusyRead(run.lineSequences, QStringLiteral("order line"),
                [&] { return run.lineSequences.FindKey({ order, row.line }); })) {
            log << line + QStringLiteral(" rejected.  Order line already exists.");
            return;
        }
    } catch (const EAbort& failure) {
        log << line + QStringLiteral(" rejected due to some processing error.  ") + messageOf(failure);
        return;
    }
    // Rows that each fit may still add up past the change order's total.
    if (joinsOpen && row.amount
        && !run.fields.changeOrderAmount.Fits(run.open->amount + *row.amount)) {
        log << line + QStringLiteral(" rejected.  OrderAmt ") + QString::number(*row.amount)
                + QStringLiteral(" takes the change order's total past its field.");
        return;
    }
    if (!joinsOpen) {
        Run::OpenChangeOrder next;
        next.sheetOrder = row.order;
        next.sheetChangeOrder = row.changeOrder;
        next.order = text(run.orders, "ponumber");
        next.vendor = text(run.orders, "supplier");
        next.vendorName = text(run.orders, "supname");
        writeChangeOrder(log);
        run.open = std::move(next);
    }
    Run::OpenChangeOrder& open = *run.open;
    open.rows.emplace_back(row, log.size());
    open.lineSequences.insert(row.line);
    open.amount += row.amount.value_or(0);
    open.tax += row.tax.value_or(0);
    // Told once its change order is written.
    log << QString();
}

QString ChangeOrderImportSummary(const QStringList& log, const QString& logFile)
{
    const auto added = std::count_if(
        log.begin(), log.end(), [](const QString& entry) { return entry.endsWith(addedOutcome); });
    return QStringLiteral("The import is complete: %1 of %2 lines added, %3 rejected.\rEach line's outcome is in %4.")
        .arg(added)
        .arg(log.size())
        .arg(log.size() - added)
        .arg(logFile);
}

QString ImportedChangeOrdersNotCommittedMessage(const QStringList& changeOrders)
{
    if (UseAdvancedApproval)
        return QStringLiteral("These imported change orders are not \"Ready to Commit\" and were not committed: ")
            + changeOrders.join(QStringLiteral(", "));
    return QStringLiteral("These imported change orders exceed your approval limit and were not committed: ")
        + changeOrders.join(QStringLiteral(", "));
}

void TImportCOsDM::writeChangeOrder(QStringList& log)
{
    Run& run = *run_;
    if (!run.open)
        return;
    const Run::OpenChangeOrder changeOrder = std::move(*run.open);
    run.open.reset();
    const QString& order = changeOrder.order;
    const double amount = RoundCurrency(changeOrder.amount);
    const double tax = RoundCurrency(changeOrder.tax);
    // Held to the limit and to approval as the change-order window's Commit
    // is: under advanced approval a pending change order commits only once
    // approved "Ready to Commit", which no change order being made is.
    const bool commit = Committed && !UseAdvancedApproval && amount <= run.limit;
    // A change order goes in whole or, should a write fail, not at all; the
    // rest of the run goes on.
    QString number;
    run.database.Mark();
    try {
        const Row& first = changeOrder.rows.front().first;
        if (!run.orders.FindKey({ order }))
            throw Exception(QStringLiteral("Order ") + order + QStringLiteral(" is no longer on file."));
        number = orders::DrawChangeOrderNumber(run.orders, run.changes, orders::ChangeOrderNumberStart::LastNumber);
        TtbTable& changes = run.changes;
        changes.Append();
        const auto set = [&changes](const char* name, const QVariant& value) { fieldOf(changes, name).SetValue(value); };
        set("ponumber", order);
        set("povarno", number);
        // The host's record of the change order carries its date: one the
        // sheet leaves out is the day's, as the window gives it.
        set("povardate", first.changeDate.isValid() ? first.changeDate : run.today);
        set("supplier", changeOrder.vendor);
        set("supname", changeOrder.vendorName);
        set("operator", UserID);
        set("datestamp", QDate::currentDate());
        set("postatus", commit ? orders::ChangeOrderStatus::Committed : orders::ChangeOrderStatus::Pending);
        if (first.delivery.isValid())
            set("deliverydate", first.delivery);
        // The totals, as the change-order window keeps them.
        set("povaramount", amount);
        set("taxtotal", tax);
        if (commit) {
            set("committed", true);
            set("committedby", UserID);
        }
        changes.Post();
        std::optional<int> sequence;
        const auto nextSequence = [&] {
            if (!sequence)
                sequence = orders::HighestLineSequence(run.database, order);
            return ++*sequence;
        };
        bool orderDone = true;
        for (const auto& [row, logLine] : changeOrder.rows) {
            if (BeforeRowWritten)
                BeforeRowWritten(row.record);
            const bool undone = writeRow(row, order, changeOrder.vendor, number, commit, nextSequence);
            orderDone = orderDone && !undone;
        }
        // The commit of the change-order window: the lines above carry
        // their change already; the order takes its value. A line of the
        // change order left undone leaves the order undone; only when none
        // is are the order's other lines asked.
        if (commit && orderDone) {
            run.lines.SetRange({ order }, { order });
            for (run.lines.First(); !run.lines.Eof() && orderDone; run.lines.Next())
                orderDone = fieldOf(run.lines, "completed").AsBoolean()
                    || fieldaccess::number(run.lines, "revextendedvalue") == 0;
            run.lines.CancelRange();
        }
        if (commit) {
            if (!run.orders.FindKey({ order }))
                throw Exception(QStringLiteral("Order ") + order + QStringLiteral(" is no longer on file."));
            orders::ApplyChangeOrderToOrder(run.orders, amount, tax, orderDone, orders::ChangeCommitKind::Entry);
        }
        run.database.ReleaseMark();
    } catch (const std::exception& failure) {
        // Throws when the failure took the earlier change orders with it:
        // the run then ends with nothing imported.
        run.Undo();
        for (const auto& [row, logLine] : changeOrder.rows)
            log[logLine] = QStringLiteral("Line ") + QString::number(row.record)
                + QStringLiteral(" rejected due to some processing error.  ") + messageOf(failure);
        return;
    }
    for (const auto& [row, logLine] : changeOrder.rows)
        log[logLine] = QStringLiteral("Line ") + QString::number(row.record) + addedOutcome;
    if (Committed && !commit)
        notCommitted_ << order + QStringLiteral(" change order ") + number.trimmed();
}

bool TImportCOsDM::writeRow(const Row& row, const QString& order, const QString& vendor, const QString& number,
    bool committed, const std::function<int()>& nextSequence)
{
    Run& run = *run_;
    // The new order line.
    const qint64 lineNo = run.lineNumbers.Next();
    TtbTable& lines = run.lines;
    const auto put = [&lines](const char* name, const QVariant& value) { fieldOf(lines, name).SetValue(value); };
    lines.Append();
    put("polineno", lineNo);
    put("ponumber", order);
    put("povarid", orders::ChangeOrderNumberValue(number));
    put("poline", row.line);
    const QString job = blankSheetText(row.job) ? QString() : FormatJob(row.job);
    const QString extra = blankSheetText(row.extra) ? QString() : FormatExtra(row.extra);
    const QString costCode = blankSheetText(row.costCode) ? QString() : FormatCostCode(row.costCode);
    put("job", job);
    put("extra", extra);
    put("costcode", costCode);
    if (!blankSheetText(row.taxGroup))
        put("taxgroup", FormatTaxGroup(row.taxGroup));
    put("description", row.description);
    // Lists, receipts and invoices show a line by its short description.
    put("shortdescription", row.description.left(30));
    put("retentioncode", row.retention.left(6));
    if (row.delivery.isValid())
        put("deliverydate", row.delivery);
    const QString accountKey = job + QChar(0x1f) + extra + QChar(0x1f) + costCode + QChar(0x1f) + vendor;
    auto account = run.accounts.constFind(accountKey);
    if (account == run.accounts.constEnd())
        account = run.accounts.insert(accountKey, DefaultGLAccount(job, extra, costCode, {}, {}, {}, {}, {}, vendor));
    put("glaccount", *account);
    orders::ChangeRow change;
    if (row.quantity)
        change.qtyordered = change.qtyordinsum = *row.quantity;
    change.extendedvalue = row.amount.value_or(0);
    // Committed, the line carries its change as the commit gives it.
    const bool undone = committed
        && orders::ApplyChangeRow(lines, change, orders::ChangeCommitKind::Entry, run.quantities, nextSequence);
    lines.Post();
    // The change-order line.
    TtbTable& changeLines = run.changeLines;
    const auto putChange
        = [&changeLines](const char* name, const QVariant& value) { fieldOf(changeLines, name).SetValue(value); };
    changeLines.Append();
    putChange("ponumber", order);
    putChange("povarno", number);
    putChange("poline", row.line);
    putChange("polineno", lineNo);
    putChange("newpoline", true);
    if (row.quantity) {
        putChange("qtyordered", change.qtyordered);
        putChange("qtyordinsum", change.qtyordinsum);
    }
    putChange("convfactor", 1.0);
    if (row.price)
        putChange("unitrate", *row.price);
    if (row.amount)
        putChange("extendedvalue", change.extendedvalue);
    if (row.tax)
        putChange("taxamount", *row.tax);
    changeLines.Post();
    return undone;
}

#include "inquiries/ChangeOrderImport.h"

#include <algorithm>
#include <optional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "orders/ChangeOrderCommit.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/sheet/Workbook.h"

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

namespace {

const QString kChangeOrderSheet = QStringLiteral("Sheet1");
const QString addedOutcome = QStringLiteral(" ADDED.");

bool blankSheetText(const QString& value) { return value.trimmed().isEmpty(); }

}

struct TImportCOsDM::Row {
    int record = 0;
    QString order;
    QString changeOrder;
    int line = 0;
    QDate changeDate;
    QString description;
    QString job;
    QString costCode;
    QString quantity;
    QString price;
    QVariant amount;
    QString taxGroup;
    QVariant tax;
    QString retention;
    QString extra;
    QDate delivery;
    bool empty = true;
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
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Source File does not Exist!"));
    const QString refusal = QStringLiteral("Your source file could not be opened.  Please make sure it is an "
                                           "excel file and that the first sheet is named \"Sheet1\"");
    // Any other cause (an empty or damaged workbook, one too large to read)
    // is given as the workbook layer words it: the refusal below would send
    // the user looking for a wrong file type or sheet name.
    try {
        workbook_ = std::make_unique<sheet::Workbook>(sheet::Workbook::open(path));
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
    Row row;
    row.record = sheetRow - 1;
    const auto column = [&sheet](const char* name) { return sheet.findColumn(QLatin1String(name)); };
    // Columns read as text give the cell as the sheet shows it; numbers and
    // dates give the stored value. A missing column reads as empty.
    const auto textOf = [&](const char* name) {
        const int c = column(name);
        return c > 0 ? sheet.text(sheetRow, c) : QString();
    };
    const auto valueOf = [&](const char* name) {
        const int c = column(name);
        return c > 0 ? sheet.value(sheetRow, c) : QVariant();
    };
    const auto dateOf = [&](const char* name) {
        const QVariant value = valueOf(name);
        return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                       : QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    };
    row.order = textOf("OrderNum");
    row.changeOrder = textOf("CO");
    row.line = valueOf("CommitItem Number").toInt();
    row.changeDate = dateOf("CO Date");
    row.description = textOf("ItemDesc");
    row.job = textOf("Job");
    row.costCode = textOf("Tradecode");
    row.quantity = textOf("OrderQty");
    row.price = textOf("OrderPrice");
    row.amount = valueOf("OrderAmt");
    row.taxGroup = textOf("Tax Group");
    row.tax = valueOf("Tax");
    const QVariant retention = valueOf("Rtn Percent");
    row.retention = retention.isValid() ? QString::number(retention.toDouble()) : QString();
    row.extra = textOf("Extra");
    row.delivery = dateOf("DelvDate");
    if (const auto cells = sheet.rows().find(sheetRow); cells != sheet.rows().end())
        for (const auto& [c, cell] : cells->second)
            row.empty = row.empty && cell.type == sheet::CellType::Blank;
    return row;
}

QStringList TImportCOsDM::ImportChangeOrders(const std::function<void(int done, int total)>& step)
{
    QStringList log;
    openOrder_.clear();
    openChangeOrder_.clear();
    const int total = RowCount();
    for (int sheetRow = 2; sheetRow <= total + 1; ++sheetRow) {
        if (std::optional<QString> outcome = importSheetRow(sheetRow))
            log << *outcome;
        // Every row moves the progress on, a rejected or empty one too.
        if (step)
            step(sheetRow - 1, total);
    }
    if (!openOrder_.isEmpty()) {
        // The last change order's totals, all or nothing.
        TransactionGuard transaction(module_.KQDATA);
        finishChangeOrder(openOrder_, openChangeOrder_);
        transaction.Commit();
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

std::optional<QString> TImportCOsDM::importSheetRow(int sheetRow)
{
    const Row row = readRow(sheetRow);
    if (row.empty)
        return std::nullopt;
    const QString line = QStringLiteral("Line ") + QString::number(row.record);
    if (row.changeOrder.trimmed() == QLatin1String("0"))
        return line + QStringLiteral(" rejected.  Change Order ID = 0.");
    TtbTable orders(&module_.KQDATA);
    OpenTableOn(orders, "poheader");
    if (!orders.Locate(QStringLiteral("ponumber"), row.order, {}))
        return line + QStringLiteral(" rejected.  Order does not exist.");
    TtbTable lines(&module_.KQDATA);
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    lines.SetRange({ row.order }, { row.order });
    for (lines.First(); !lines.Eof(); lines.Next())
        if (fieldOf(lines, "poline").AsInteger() == row.line)
            return line + QStringLiteral(" rejected.  Order line already exists.");
    try {
        importRow(row);
        return line + addedOutcome;
    } catch (const std::exception&) {
        return line + QStringLiteral(" rejected due to some processing error.");
    }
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

void TImportCOsDM::importRow(const Row& row)
{
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA), changes(&module_.KQDATA), changeLines(&module_.KQDATA);
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    OpenTableOn(changes, "povar", "ponumber;povarno");
    OpenTableOn(changeLines, "povardet", "ponumber;povarno;polineno");
    try {
        TransactionGuard transaction(module_.KQDATA);
        if (BeforeRowWritten)
            BeforeRowWritten(row.record);
        bool ok = false;
        const int changeNumber = row.changeOrder.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("The change order ") + row.changeOrder + QStringLiteral(" is not a number."));
        if (!orders.FindKey({ row.order }))
            throw Exception(QStringLiteral("No order ") + row.order);
        const bool startsNew = row.order != openOrder_ || row.changeOrder != openChangeOrder_;
        if (startsNew) {
            if (!openOrder_.isEmpty())
                finishChangeOrder(openOrder_, openChangeOrder_);
            changes.Append();
            const auto set = [&changes](const char* name, const QVariant& value) { fieldOf(changes, name).SetValue(value); };
            set("ponumber", row.order);
            set("povarno", row.changeOrder);
            if (row.changeDate.isValid())
                set("povardate", row.changeDate);
            set("supplier", text(orders, "supplier"));
            set("supname", text(orders, "supname"));
            set("operator", UserID);
            set("datestamp", QDate::currentDate());
            set("postatus", Committed ? 2 : 1);
            if (row.delivery.isValid())
                set("deliverydate", row.delivery);
            if (Committed) {
                set("committed", true);
                set("committedby", UserID);
            }
            changes.Post();
        }
        // The new order line.
        const qint64 lineNo = NextPOLineNo(module_);
        const auto put = [&lines](const char* name, const QVariant& value) { fieldOf(lines, name).SetValue(value); };
        lines.Append();
        put("polineno", lineNo);
        put("ponumber", row.order);
        put("povarid", changeNumber);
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
        put("glaccount", DefaultGLAccount(job, extra, costCode, {}, {}, {}, {}, {}, text(orders, "supplier")));
        lines.Post();
        // The change-order line.
        const auto putChange
            = [&changeLines](const char* name, const QVariant& value) { fieldOf(changeLines, name).SetValue(value); };
        changeLines.Append();
        putChange("ponumber", row.order);
        putChange("povarno", row.changeOrder);
        putChange("poline", row.line);
        putChange("polineno", lineNo);
        putChange("newpoline", true);
        orders::ChangeRow change;
        if (!blankSheetText(row.quantity)) {
            change.qtyordered = change.qtyordinsum = row.quantity.trimmed().toDouble();
            putChange("qtyordered", change.qtyordered);
            putChange("qtyordinsum", change.qtyordinsum);
        }
        putChange("convfactor", 1.0);
        if (!blankSheetText(row.price))
            putChange("unitrate", row.price.trimmed().toDouble());
        if (row.amount.isValid()) {
            change.extendedvalue = row.amount.toDouble();
            putChange("extendedvalue", change.extendedvalue);
        }
        if (row.tax.isValid())
            putChange("taxamount", row.tax.toDouble());
        changeLines.Post();
        if (Committed) {
            // A committed change order has moved its line into the order:
            // revised quantity and value, as the change-order window's commit does.
            QuantitiesOnOrder quantities(module_.KQDATA);
            lines.SetRange({ row.order }, { row.order });
            orders::ApplyChangeRows(lines, { { lineNo, change } }, orders::ChangeCommitKind::Entry, quantities,
                [this, &row] { return orders::HighestLineSequence(module_.KQDATA, row.order); });
            lines.CancelRange();
        }
        transaction.Commit();
    } catch (...) {
        for (TtbTable* table : { &orders, &lines, &changes, &changeLines })
            if (table->Active())
                table->Cancel();
        throw;
    }
    openOrder_ = row.order;
    openChangeOrder_ = row.changeOrder;
}

void TImportCOsDM::finishChangeOrder(const QString& order, const QString& changeOrder)
{
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA), changes(&module_.KQDATA), changeLines(&module_.KQDATA);
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    OpenTableOn(changes, "povar", "ponumber;povarno");
    OpenTableOn(changeLines, "povardet", "ponumber;povarno;polineno");
    if (orders.FindKey({ order })) {
        double original = 0, revised = 0;
        lines.SetRange({ order }, { order });
        for (lines.First(); !lines.Eof(); lines.Next()) {
            original += number(lines, "origextendedvalue");
            revised += number(lines, "revextendedvalue");
        }
        orders.Edit();
        fieldOf(orders, "poorigamount").SetAsFloat(RoundCurrency(original));
        fieldOf(orders, "porevisedamt").SetAsFloat(RoundCurrency(revised));
        fieldOf(orders, "lastvarno").SetAsInteger(changeOrder.trimmed().toInt());
        orders.Post();
    }
    if (changes.FindKey({ order, changeOrder })) {
        double amount = 0;
        changeLines.SetRange({ order, changeOrder }, { order, changeOrder });
        for (changeLines.First(); !changeLines.Eof(); changeLines.Next())
            amount += number(changeLines, "extendedvalue");
        changes.Edit();
        fieldOf(changes, "povaramount").SetAsFloat(RoundCurrency(amount));
        changes.Post();
    }
}

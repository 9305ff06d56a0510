#include "requisitions/ReqImport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include "data/FolderSettings.h"
#include "data/ImportFileFields.h"
#include "data/ImportedLines.h"
#include "data/ImportSheetCells.h"
#include "data/Money.h"
#include "data/Uutils.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Registry.h"
#include "platform/sheet/CellAddress.h"
#include "platform/sheet/Workbook.h"
#include "platform/core/ScopedFlag.h"
#include "requisitions/URequDM.h"

namespace {

const QString reqImportOptionsKey = QStringLiteral("Software\\Quorvel\\ReqImportOptions");
// Columns A to AZ of row 1 name the fields.
constexpr int reqImportLastColumn = 52;
const QString reqImportNoteHeader = QStringLiteral("ITEM_NOTE");

// Code: a text another record is found by (an item, a vendor, a location),
// refused when longer than its field, since cut it would find another.
enum class ImportFieldKind { Text, Code, Integer, Number, Memo, Note };

struct ImportColumn {
    const char* header;
    const char* field;
    ImportFieldKind kind;
};

const ImportColumn reqImportColumns[] = {
    { "PHASE_CODE", "RXPhaseCode", ImportFieldKind::Code },
    { "ITEM_NUMBER", "RXItemCode", ImportFieldKind::Code },
    { "PHASE", "costcode", ImportFieldKind::Code },
    { "ITEM_DESC", "description", ImportFieldKind::Memo },
    { "TAKEOFF_QUANTITY", "origqtyordered", ImportFieldKind::Number },
    { "TAKEOFF_UNIT", "unitofmeasure", ImportFieldKind::Code },
    { "BOM_CLASS", "RXBomClass", ImportFieldKind::Code },
    { "BOMPOS", "RXBomPos", ImportFieldKind::Integer },
    { "PRICE_UPDATE_CD", "RXLuCode", ImportFieldKind::Code },
    { "LOCATION", "LocInJob", ImportFieldKind::Text },
    { "VENDOR_NUMBER", "vendor", ImportFieldKind::Code },
    { "WBS_1", "WBS1", ImportFieldKind::Text },
    { "WBS_2", "WBS2", ImportFieldKind::Text },
    { "WBS_3", "WBS3", ImportFieldKind::Text },
    { "WBS_4", "WBS4", ImportFieldKind::Text },
    { "WBS_5", "WBS5", ImportFieldKind::Text },
    { "WBS_6", "WBS6", ImportFieldKind::Text },
    { "WBS_7", "WBS7", ImportFieldKind::Text },
    { "WBS_8", "WBS8", ImportFieldKind::Text },
    { "WBS_9", "WBS9", ImportFieldKind::Text },
    { "WBS_10", "WBS10", ImportFieldKind::Text },
    { "WBS_11", "WBS11", ImportFieldKind::Text },
    { "WBS_12", "WBS12", ImportFieldKind::Text },
    { "ITEM_NOTE", "ITEM_NOTE", ImportFieldKind::Note },
    { "AMOUNT", "origextendedvalue", ImportFieldKind::Number },
    { "CATEGORY", "category", ImportFieldKind::Code },
    { "RATE", "unitrate", ImportFieldKind::Number },
    { "POLOCATION", "location", ImportFieldKind::Code },
};

const ImportColumn* reqImportColumnOf(const QString& header)
{
    const QString wanted = header.trimmed();
    for (const ImportColumn& column : reqImportColumns)
        if (wanted.compare(QLatin1String(column.header), Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// The reduced workbook's name beside the original: known again from the
// file's digest (at least the 12 hex digits a record of the part taken
// keeps), so that a rerun after a kill between the commit and the renames
// finds it.
QString reqImportReducedName(const QString& fileName, QStringView digest)
{
    return NameBesideFile(fileName, QStringLiteral("importing-") + digest.left(12));
}

QString reqImportReducedName(const OpenedImportFile& file)
{
    return reqImportReducedName(file.FileName(), QString::fromLatin1(file.Digest()));
}

// The backup copy an import made of the workbook whose digest starts with
// digest: the first of the free names it was given a choice of that holds
// it; empty when none does.
QString reqImportBackupOf(const QString& path, const QString& digest)
{
    const QFileInfo info(path);
    for (int n = 1;; ++n) {
        const QString backup = info.absoluteDir().filePath(NameBesideFile(
            info.fileName(), QStringLiteral("backup") + (n == 1 ? QString() : QString::number(n))));
        QFile file(backup);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        if (QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().startsWith(digest.toLatin1()))
            return backup;
    }
}

// The original kept as the backup copy and the reduced workbook put in its
// place, each only while the name holds what it should; the record of the
// file taken is forgotten once both are done. Returns the backup's path.
QString reqImportReplaceWorkbook(const OpenedImportFile& file, ImportedLines& taken, QString& note)
{
    const QString reduced = reqImportReducedName(file);
    const QString folder = QFileInfo(file.Path()).absolutePath();
    const QString backup = file.FreeNameBeside(QStringLiteral("backup"));
    const QString moved = file.RenameIfUnchanged(backup);
    if (moved == OpenedImportFile::ChangedReason()) {
        note = ImportFileLeftMessage(file.Path()) + QStringLiteral(" The workbook without its imported rows is ")
            + QDir::toNativeSeparators(QDir(folder).filePath(reduced)) + QLatin1Char('.');
        return {};
    }
    // A folder no longer reachable at its path (a share unmounted) keeps no
    // backup the clerk could find.
    if (!moved.isEmpty())
        throw Exception(QStringLiteral("The lines were imported, but the backup copy of the workbook %1 could not "
                                       "be made: %2. Its imported rows are removed in %3; do not import it again.")
                            .arg(QDir::toNativeSeparators(file.Path()), moved,
                                QDir::toNativeSeparators(QDir(folder).filePath(reduced))));
    if (!file.PutInItsPlace(reduced).isEmpty())
        throw Exception(QStringLiteral("The lines were imported, but the workbook ")
            + QDir::toNativeSeparators(file.Path())
            + QStringLiteral(" could not be replaced. Its imported rows are removed in ")
            + QDir::toNativeSeparators(QDir(folder).filePath(reduced)) + QStringLiteral("; do not import it again."));
    // The import is done: a record left behind only makes a rerun of the
    // backup copy import nothing, so the clerk is told rather than the
    // import reported failed.
    try {
        taken.Forget();
    } catch (const Exception& failure) {
        note = QStringLiteral("The record of this import could not be cleared: ") + failure.message();
    }
    return QDir(folder).filePath(backup);
}

QString reqImportText(TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString();
}

// Whether the lines go into a requisition of no lines: one made now, or
// one being made.
bool reqImportPrepareHeader(TRequDM& dm, const ReqImportOptions& options)
{
    TDataSet& header = dm.ReqHeader;
    const bool madeNow = header.State() == TDataSetState::dsInsert;
    const bool newHeader = options.newRequisition && !madeNow;
    if (newHeader) {
        if (header.State() != TDataSetState::dsBrowse)
            header.Post();
        header.Append();
    } else if (header.State() == TDataSetState::dsBrowse) {
        header.Edit();
    }
    const auto set = [&](const char* field, const QString& value) {
        header.FieldByName(QLatin1String(field)).SetAsString(value);
    };
    if (IsBlank(reqImportText(header, "requisitionno")))
        set("requisitionno", dm.TakeRequisitionNumber());
    // An empty option keeps what the header holds.
    if (!options.description.isEmpty())
        set("podesc", options.description);
    if (!IsBlank(options.job))
        set("job", options.job);
    if (!options.priceList.isEmpty())
        set("pricelist", options.priceList);
    if (!options.location.isEmpty())
        set("stocklocation", options.location);
    set("requestedby", UserID);
    header.Post();
    dm.LockRequisition();
    return newHeader || madeNow;
}

// Stores take-off rows as lines of the requisition: the fields it sets
// found once for the import.
class ReqImportLineWriter {
public:
    ReqImportLineWriter(TRequDM& dm, const ReqImportOptions& options)
        : dm_(dm)
        , options_(options)
        // The options go to every line, the delivery date without field
        // events: it starts each line's rules key.
        , rulesKeyStart_(options.deliveryDate.toString(Qt::ISODate) + QChar(0x1f))
    {
    }

    // Sets the values of row, and what follows from them, on the new line.
    void Store(const ImportRow& row)
    {
        std::optional<double> amount;
        // A value set through field events may set any field from any other:
        // such a line has no key, and its rules run.
        std::optional<QString> rulesKey = rulesKeyStart_;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const auto& [name, value] = row.values[i];
            if (name == QLatin1String("origextendedvalue")) {
                amount = value.toDouble();
                continue;
            }
            TField& set = column(i, name);
            set.SetValue(value);
            if (!rulesKey || outsideRules(set))
                continue;
            if (set.OnChange || set.OnValidate)
                rulesKey.reset();
            else
                *rulesKey += name + QChar(0x1f) + value.toString() + QChar(0x1f);
        }
        // The take-off's amount is its estimate: set last, so that no rate
        // written before it recomputes it.
        if (amount)
            amount_.SetAsFloat(*amount);
        const double value = amount_.AsFloat();
        const double quantity = quantity_.AsFloat();
        if (rate_.AsFloat() == 0 && quantity > 0 && value > 0) {
            rate_.SetAsFloat(RoundThousandths(value / quantity));
            // The rounded rate must not move the amount it was derived from.
            amount_.SetAsFloat(value);
        }
        if (!options_.location.isEmpty()) {
            line("location").SetAsString(options_.location);
            rulesKey.reset();
        }
        if (!IsBlank(options_.job)) {
            line("job").SetAsString(options_.job);
            rulesKey.reset();
        }
        if (options_.deliveryDate.isValid() && options_.deliveryDate > QDate::currentDate().addDays(-999))
            line("deliverydate").SetAsDate(options_.deliveryDate);
        // The printed documents and the list show the short description, which
        // the save sequence fills only outside a run like this one; take-off
        // cells are plain text.
        shortDescription_.SetAsString(description_.AsString().left(30));
        estimate_.SetAsFloat(amount_.AsFloat());
        if (const QString code = luCode_.AsString(); code != code.trimmed())
            luCode_.SetAsString(code.trimmed());
        // The re-check of every line that follows the import (not quiet) would
        // change a new line (its account, its line error) and store it a second
        // time: its checks run here, before the one store, and leave it nothing
        // to change.
        dm_.CheckImportedLine(rulesKey);
    }

private:
    TField& line(const char* name) const { return dm_.ReqDetail.FieldByLatin1(name); }

    // The field of a row's value: rows name their values in one order.
    TField& column(std::size_t index, const QString& name)
    {
        if (index < columns_.size() && columns_[index].first == name)
            return *columns_[index].second;
        TField& found = dm_.ReqDetail.FieldByName(name);
        if (index >= columns_.size())
            columns_.resize(index + 1);
        columns_[index] = { name, &found };
        return found;
    }

    // The values that differ from line to line and that the line rules do
    // not read: they stay out of a line's rules key.
    bool outsideRules(const TField& field) const
    {
        return &field == &description_ || &field == &quantity_ || &field == &amount_ || &field == &rate_;
    }

    TRequDM& dm_;
    const ReqImportOptions& options_;
    const QString rulesKeyStart_;
    TField& amount_ = line("origextendedvalue");
    TField& quantity_ = line("origqtyordered");
    TField& rate_ = line("unitrate");
    TField& description_ = line("description");
    TField& shortDescription_ = line("shortdescription");
    TField& estimate_ = line("Estimate");
    TField& luCode_ = line("RXLuCode");
    std::vector<std::pair<QString, TField*>> columns_;
};

void reqImportStoreNote(TtbTable& notes, int lineNo, const QString& note)
{
    notes.Append();
    notes.FieldByName(QStringLiteral("polineno")).SetAsInteger(lineNo);
    notes.FieldByName(QStringLiteral("polinenote")).SetAsString(note);
    notes.Post();
}

}

RequisitionWorkbook::RequisitionWorkbook() = default;
RequisitionWorkbook::~RequisitionWorkbook() = default;
RequisitionWorkbook::RequisitionWorkbook(RequisitionWorkbook&&) noexcept = default;
RequisitionWorkbook& RequisitionWorkbook::operator=(RequisitionWorkbook&&) noexcept = default;

ReqImportOptions LoadReqImportOptions()
{
    ReqImportOptions options;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(reqImportOptionsKey))
        return options;
    if (registry.ValueExists(QStringLiteral("NewReq")))
        options.newRequisition = registry.ReadString(QStringLiteral("NewReq")) == QLatin1String("0");
    if (registry.ValueExists(QStringLiteral("UseRate")))
        options.useRate = registry.ReadString(QStringLiteral("UseRate")) == QLatin1String("1") ? 1 : 0;
    return options;
}

void SaveReqImportOptions(const ReqImportOptions& options)
{
    TRegistry registry;
    registry.OpenKey(reqImportOptionsKey, true);
    registry.WriteString(
        QStringLiteral("NewReq"), options.newRequisition ? QStringLiteral("0") : QStringLiteral("1"));
    registry.WriteString(
        QStringLiteral("UseRate"), options.useRate == 1 ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ImportColumnToField(const QString& header)
{
    const ImportColumn* column = reqImportColumnOf(header);
    return column == nullptr ? VoidColumn : QLatin1String(column->field);
}

QStringList ImportColumnHeaders()
{
    QStringList headers;
    for (const ImportColumn& column : reqImportColumns)
        headers << QLatin1String(column.header);
    return headers;
}

RequisitionWorkbook ReadRequisitionWorkbook(const QString& path)
{
    RequisitionWorkbook book;
    book.path = path;
    book.file = std::make_unique<OpenedImportFile>(
        path, QStringLiteral("The workbook \"%1\" cannot be opened: it does not exist").arg(path));
    book.workbook = std::make_unique<sheet::Workbook>(sheet::Workbook::read(book.file->Bytes(), path));
    const sheet::Worksheet& sheet = book.workbook->activeSheet();

    // Each column the sheet names, with the field a code column is checked
    // against, found once for the workbook.
    struct SheetColumn {
        int column;
        const ImportColumn* known;
        std::optional<ImportField> code;
    };
    std::vector<SheetColumn> columns;
    for (int column = 1; column <= reqImportLastColumn; ++column)
        if (const ImportColumn* known = reqImportColumnOf(sheet.text(1, column)))
            columns.push_back({ column, known,
                known->kind == ImportFieldKind::Code
                    ? std::make_optional<ImportField>(QStringLiteral("REQDETAIL"), QLatin1String(known->field))
                    : std::nullopt });
    if (columns.empty())
        throw Exception(QStringLiteral("Row 1 of ") + QDir::toNativeSeparators(path)
            + QStringLiteral(" names none of the columns the import reads: ")
            + ImportColumnHeaders().join(QStringLiteral(", ")) + QLatin1Char('.'));
    // The reduced workbook goes beside it before the commit, and replaces it after.
    if (const QString refusal = book.file->ChangeRefusal(); !refusal.isEmpty())
        throw Exception(QStringLiteral("The workbook ") + QDir::toNativeSeparators(path)
            + QStringLiteral(" cannot be written, so its imported rows could not be removed."
                             " Nothing was imported."));

    for (int row = 2; !sheet.text(row, 1).trimmed().isEmpty(); ++row) {
        ImportRow imported;
        imported.sheetRow = row;
        std::optional<FailedImportRow> failure;
        for (const auto& [column, known, code] : columns) {
            const QString text = sheet.text(row, column);
            // A text the store cannot hold fails its row alone.
            if (HoldsNulCharacter(text)) {
                if (!failure)
                    failure = FailedImportRow { row, sheet.text(1, column).trimmed(),
                        QStringLiteral("the cell holds a NUL character") };
                continue;
            }
            switch (known->kind) {
            case ImportFieldKind::Code:
                if (const QString reason = code->CodeTooLong(QStringLiteral("The code"), text); !reason.isEmpty()) {
                    if (!failure)
                        failure = FailedImportRow { row, sheet.text(1, column).trimmed(), reason };
                    break;
                }
                imported.values.emplace_back(QLatin1String(known->field), text);
                break;
            case ImportFieldKind::Text:
                imported.values.emplace_back(QLatin1String(known->field), text);
                break;
            case ImportFieldKind::Memo:
                imported.values.emplace_back(
                    QLatin1String(known->field), QString(text).remove(QLatin1Char(',')));
                break;
            case ImportFieldKind::Note:
                if (!text.trimmed().isEmpty())
                    imported.note = text;
                break;
            case ImportFieldKind::Integer:
            case ImportFieldKind::Number: {
                // A take-off's number cells as they show ("1,200",
                // "3,000.00"); a number typed as text must be a plain one.
                const bool whole = known->kind == ImportFieldKind::Integer;
                const SheetNumber read
                    = whole ? ReadSheetWholeNumber(sheet, row, column) : ReadSheetNumber(sheet, row, column);
                const double number = read.blank ? 0.0 : read.value.value_or(0.0);
                if (!read.blank && !read.value) {
                    if (!failure)
                        failure = FailedImportRow { row, sheet.text(1, column).trimmed(),
                            QLatin1Char('"') + read.shown
                                + (whole ? QStringLiteral("\" is not a whole number")
                                         : QStringLiteral("\" is not a number")) };
                    break;
                }
                imported.values.emplace_back(
                    QLatin1String(known->field), whole ? QVariant(qint64(number)) : QVariant(number));
                break;
            }
            }
        }
        if (failure)
            book.failed.push_back(*failure);
        else
            book.rows.push_back(std::move(imported));
    }
    return book;
}

int ReserveLineNumbers(TRequDM& dm, int count)
{
    const int highest = dm.HighestRequisitionLineNo();
    TtbTable& control = dm.Control;
    openIfClosed(control);
    control.Refresh();
    if (control.IsEmpty())
        control.Append();
    else
        control.Edit();
    TField& counter = control.FieldByName(QStringLiteral("NextLineNo"));
    int first = counter.AsInteger() + 1;
    // Line numbers key the notes and file links of every requisition: a
    // counter behind the lines on file would hand out taken numbers, so the
    // block then follows the highest and the counter is set past it.
    if (highest >= first) {
        first = highest + 1;
        counter.SetAsInteger(first + count);
    } else {
        counter.SetAsInteger(first + count - 1);
    }
    control.Post();
    return first;
}

QString ReqImportResult::Message() const
{
    QStringList lines;
    if (imported > 0)
        lines << QStringLiteral("There were ") + QString::number(imported)
                + QStringLiteral(" lines imported");
    if (!failed.empty()) {
        lines << QString::number(failed.size()) + QStringLiteral(" lines were not imported");
        for (const FailedImportRow& row : failed)
            lines << QStringLiteral("Row ") + QString::number(row.sheetRow)
                    + (row.column.isEmpty() ? QString() : QStringLiteral(", column ") + row.column)
                    + QStringLiteral(": ") + row.reason;
    }
    if (!backupPath.isEmpty())
        lines << QStringLiteral("The workbook as it was is kept as ") + QDir::toNativeSeparators(backupPath);
    if (!note.isEmpty())
        lines << note;
    return lines.join(QLatin1Char('\n'));
}

std::optional<ReqImportResult> FinishRequisitionImportLeftUnnamed(TRequDM& dm, const QString& path)
{
    const QFileInfo info(path);
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT)
        return std::nullopt;
    TtbDatabase& database = *dm.ReqDetail.Database();
    const int folder = OpenFolderDescriptor(info.absolutePath());
    if (folder < 0)
        return std::nullopt;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    for (const QString& digest : ImportedLines::TakenWholeDigests(database, path)) {
        const QString reduced = reqImportReducedName(info.fileName(), digest);
        if (::renameat2(folder, QFile::encodeName(reduced).constData(), folder,
                QFile::encodeName(info.fileName()).constData(), RENAME_NOREPLACE)
            == 0) {
            ReqImportResult result;
            result.note = QStringLiteral("The rows of ") + QDir::toNativeSeparators(path)
                + QStringLiteral(" were imported before; nothing was imported again.");
            result.backupPath = reqImportBackupOf(path, digest);
            try {
                ImportedLines::ForgetTakenWhole(database, path);
            } catch (const Exception& failure) {
                result.note += QStringLiteral("\nThe record of this import could not be cleared: ") + failure.message();
            }
            return result;
        }
        if (errno == ENOENT)
            continue;
        const QString backup = reqImportBackupOf(path, digest);
        throw Exception(QStringLiteral("The rows of %1 were imported, but the workbook without them, %2, could not "
                                       "take its name: %3. Give it that name and import nothing from it again%4.")
                            .arg(QDir::toNativeSeparators(path),
                                QDir::toNativeSeparators(info.absoluteDir().filePath(reduced)),
                                QString::fromLocal8Bit(std::strerror(errno)),
                                backup.isEmpty()
                                    ? QString()
                                    : QStringLiteral("; the workbook as it was is kept as ")
                                        + QDir::toNativeSeparators(backup)));
    }
    return std::nullopt;
}

ReqImportResult ImportRequisitionWorkbook(
    TRequDM& dm, RequisitionWorkbook& book, const ReqImportOptions& options)
{
    ReqImportResult result;
    TtbDatabase& database = *dm.ReqDetail.Database();
    ImportedLines taken(database, *book.file);
    if (taken.WholeFileTaken()) {
        // Ended after its commit, the last run left the workbook unreplaced.
        result.note = QStringLiteral("The rows of ") + QDir::toNativeSeparators(book.path)
            + QStringLiteral(" were imported before; nothing was imported again.");
        QString left;
        result.backupPath = reqImportReplaceWorkbook(*book.file, taken, left);
        if (!left.isEmpty())
            result.note += u'\n' + left;
        return result;
    }
    result.failed = book.failed;
    dm.ReqDetail.CheckBrowseMode();
    dm.ImportUseItemPricing = options.useRate;
    const QString reduced = reqImportReducedName(*book.file);
    std::vector<int> importedRows;
    try {
        TransactionGuard transaction(database);
        const TRequDM::LineRun run(dm);
        ScopedFlag quiet(dm.ReqQuietMode);
        ScopedFlag importing(dm.ImportRunning);
        ScopedFlag deferred(dm.DeferHeaderTotals);
        // A requisition of no lines has the lines stored here alone: their
        // sums are taken as each is stored, not read back at the end, while
        // each follows the one before in row order (the order they are
        // summed in).
        std::optional<TRequDM::LineSums> sums;
        if (reqImportPrepareHeader(dm, options))
            sums.emplace();
        int lastRowNo = 0;
        int lineNo = 0;
        try {
            lineNo = ReserveLineNumbers(dm, int(book.rows.size()) + 1);
        } catch (const Exception& failure) {
            throw Exception(QStringLiteral("Import terminated\n") + failure.message());
        }
        // A table of its own: the window's note table follows the current
        // line and would store a pending note when the lines are read again.
        TtbTable notes(&database);
        notes.SetTableName(QStringLiteral("REQDETNOTE"));
        notes.Open();
        ReqImportLineWriter writer(dm, options);
        for (const ImportRow& row : book.rows) {
            ScopedFlag processing(dm.ReqProcessingMode);
            dm.ImportLineNo = lineNo++;
            try {
                dm.ReqDetail.Append();
                writer.Store(row);
                dm.ReqDetail.Post();
            } catch (const EDatabaseError&) {
                throw;
            } catch (const EAbort&) {
                dm.ReqDetail.Cancel();
                result.failed.push_back(
                    { row.sheetRow, QString(), QStringLiteral("the line was not stored") });
                continue;
            } catch (const Exception& refusal) {
                dm.ReqDetail.Cancel();
                result.failed.push_back({ row.sheetRow, QString(), refusal.message() });
                continue;
            }
            result.checkedLines.push_back(dm.ReqDetail.GetBookmark());
            if (sums) {
                const int rowNo = dm.ReqDetail.FieldByLatin1("ReqRowNo").AsInteger();
                if (sums->count > 0 && rowNo <= lastRowNo)
                    sums.reset();
                else
                    sums->AddCurrentLine(dm);
                lastRowNo = rowNo;
            }
            if (!row.note.isEmpty())
                reqImportStoreNote(notes, dm.ImportLineNo, row.note);
            importedRows.push_back(row.sheetRow);
            ++result.imported;
        }
        std::sort(result.failed.begin(), result.failed.end(),
            [](const FailedImportRow& a, const FailedImportRow& b) { return a.sheetRow < b.sheetRow; });
        if (sums)
            dm.UpdateHeaderStatusAndTotals(*sums);
        else
            dm.UpdateHeaderStatusAndTotals();
        if (dm.ReqHeader.State() != TDataSetState::dsBrowse)
            dm.ReqHeader.Post();
        book.workbook->activeSheet().deleteRows(importedRows);
        if (const QString failure
            = book.file->SaveBeside(reduced, book.workbook->toBytes(book.workbook->fileFormat()));
            !failure.isEmpty())
            throw Exception(QStringLiteral("The workbook ") + reduced + QStringLiteral(" cannot be written: ")
                + failure);
        // The record that the workbook was taken goes in with its lines.
        taken.RecordWholeFile(QStringLiteral("Requisition"));
        transaction.Commit();
    } catch (...) {
        book.file->RemoveBeside(reduced);
        for (TDataSet* table :
            { static_cast<TDataSet*>(&dm.ReqDetail), static_cast<TDataSet*>(&dm.ReqHeader) })
            if (table->State() != TDataSetState::dsBrowse)
                table->Cancel();
        orders::RereadAfterRollback(dm.ReqDetail);
        orders::RereadAfterRollback(dm.ReqHeader);
        throw;
    }
    result.backupPath = reqImportReplaceWorkbook(*book.file, taken, result.note);
    return result;
}

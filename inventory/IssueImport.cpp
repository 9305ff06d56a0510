#include "inventory/IssueImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <utility>


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>

#include "data/FolderSettings.h"
#include "data/ImportFileFields.h"
#include "data/ImportRejects.h"
#include "data/ImportRunFlag.h"
#include "data/LineCodeChecks.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inventory/IssueEntry.h"
#include "inventory/StockBatches.h"
#include "inventory/StockIssueLines.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/os/UnnamedFile.h"

namespace inventory {

namespace {

    QString issueImportField(const CsvFieldSpans& fields, int field) { return fields.Trimmed(field); }

    // Only the first field is walked to.
    QString issueRecordType(const QString& line) { return SplitCsvField(line, 1).trimmed(); }

    // A date field: valid when its text compares above "0" and reads with the run's format.
    QDate issueImportDate(const QString& text, QString& format)
    {
        if (!(text > QStringLiteral("0")))
            return {};
        // The lines of a file mostly carry one date: the last reading is
        // kept, as parsing a date costs as much as the rest of a line's checks.
        struct Reading {
            QString text, format, formatAfter;
            QDate date;
        };
        thread_local Reading last;
        if (text == last.text && format == last.format) {
            format = last.formatAfter;
            return last.date;
        }
        Reading reading { text, format, format, {} };
        reading.date = ReadImportDateSwitching(text, reading.formatAfter);
        format = reading.formatAfter;
        last = reading;
        return reading.date;
    }

    // The fields of a batch header and of an issue line (the last given in
    // the file format); a record cut shorter is a reject.
    constexpr int kHeaderFields = 4;
    constexpr int kLineFields = 15;

    // The reasons both record types share: too few fields, a NUL character,
    // a control character (a byte the file's code page leaves undefined).
    QString issueRecordShape(const QString& line, const CsvFieldSpans& spans, int fields)
    {
        QString reasons;
        if (spans.Count() < fields)
            reasons += QStringLiteral(", - ") + InvalidFieldCountText() + QLatin1Char(' ');
        if (HoldsNulCharacter(line))
            reasons += QStringLiteral(", - A field holds a NUL character ");
        if (HoldsC1Control(line))
            reasons += QStringLiteral(", - A field holds a control character ");
        return reasons;
    }

    // Whether text is a number an issue line may store; value takes it when it is.
    bool issueNumberText(const QString& text, double& value)
    {
        // Quantities and factors are mostly a few digits: those are read
        // here, exactly as the general reading gives them (a whole number of
        // up to 15 digits is a double exactly), at a tenth of its cost.
        if (!text.isEmpty() && text.size() <= 15
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            qint64 whole = 0;
            for (const QChar c : text)
                whole = whole * 10 + (c.unicode() - u'0');
            value = double(whole);
            return true;
        }
        const std::optional<double> read = ReadImportNumber(text);
        if (read)
            value = *read;
        return read.has_value();
    }

    QString issueFileError(const QString& path, const QFileDevice& file)
    {
        return QFileInfo(path).fileName() + QStringLiteral(" cannot be written: ") + file.errorString();
    }

    void writeIssueBytes(QFileDevice& file, const QString& path, const QByteArray& bytes)
    {
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw Exception(issueFileError(path, file));
    }

    // A file saved whole and on disk before this returns.
    void saveIssueFile(const QString& path, const QByteArray& bytes)
    {
        const QString failure = SaveFileWhole(path, bytes);
        if (!failure.isEmpty())
            throw Exception(QFileInfo(path).fileName() + QStringLiteral(" cannot be written: ") + failure);
    }

    // Never half written, without waiting for the disk; saved as above where
    // the folder cannot hold an unnamed file.
    void replaceIssueFile(const QString& path, const QByteArray& bytes)
    {
        const auto errorOf = [&path](const QFileDevice& file) { return issueFileError(path, file); };
        if (!WriteUnnamedThenName(path, [&](QFileDevice& file) { writeIssueBytes(file, path, bytes); }, errorOf))
            saveIssueFile(path, bytes);
    }

    // How a side file is written. The skipped and rejected lines exist
    // nowhere else once the import file is gone, so a list with lines is on
    // disk before the check goes on; the accepted lines are also in the
    // import file until the batches holding them are stored, so their file
    // need not wait for the disk, but is never left half written. An empty
    // list has nothing to lose, nor a half to leave. Neither way writes
    // through a symbolic link planted under the name. The lines are given
    // back in the bytes they came in (EncodeLinesBeside).
    enum class IssueFileSafety { OnDisk, Replaced };

    void writeIssueFile(
        const QString& path, const QStringList& lines, TextEncoding encoding, IssueFileSafety safety)
    {
        const QByteArray bytes = EncodeLinesBeside(lines, QStringLiteral("\n"), encoding);
        if (safety == IssueFileSafety::OnDisk && !lines.isEmpty())
            saveIssueFile(path, bytes);
        else
            replaceIssueFile(path, bytes);
    }

    // The fields the write sets on each line, found once a run rather than
    // by name for each line.
    struct ImportedIssueFields {
        explicit ImportedIssueFields(TDataSet& issue)
            : batch(issue.FieldByLatin1("batch"))
            , location(issue.FieldByLatin1("location"))
            , itemcode(issue.FieldByLatin1("itemcode"))
            , unitcost(issue.FieldByLatin1("unitcost"))
            , quantity(issue.FieldByLatin1("quantity"))
            , uom(issue.FieldByLatin1("uom"))
            , description(issue.FieldByLatin1("description"))
            , conversionfactor(issue.FieldByLatin1("conversionfactor"))
            , equipment(issue.FieldByLatin1("equipment"))
            , equipcostcode(issue.FieldByLatin1("equipcostcode"))
            , job(issue.FieldByLatin1("job"))
            , extra(issue.FieldByLatin1("extra"))
            , costcode(issue.FieldByLatin1("costcode"))
            , category(issue.FieldByLatin1("category"))
            , requisitionno(issue.FieldByLatin1("requisitionno"))
            , debitac(issue.FieldByLatin1("debitac"))
            , taxgroup(issue.FieldByLatin1("taxgroup"))
            , issuedate(issue.FieldByLatin1("issuedate"))
            , extendedcost(issue.FieldByLatin1("extendedcost"))
            , issuevalue(issue.FieldByLatin1("issuevalue"))
        {
        }
        TField &batch, &location, &itemcode, &unitcost, &quantity, &uom, &description, &conversionfactor,
            &equipment, &equipcostcode, &job, &extra, &costcode, &category, &requisitionno, &debitac,
            &taxgroup, &issuedate, &extendedcost, &issuevalue;
    };
}

QString IssueRejectFileName(const QString& importFile)
{
    return ImportOutputName(importFile, QStringLiteral("IREJECTS.TXT"), QStringLiteral("IREJECT1.TXT"));
}

QString IssueSkippedFileName(const QString& importFile)
{
    return ImportOutputName(importFile, QStringLiteral("SKIPISSU.TXT"), QStringLiteral("SKIPISS1.TXT"));
}

QString IssueKeepersFileName(const QString& importFile)
{
    return ImportOutputName(importFile, QStringLiteral("IKEEPERS.TXT"), QStringLiteral("IKEEPER1.TXT"));
}

QString IssueHeaderRejects(const QString& line, QString& dateFormat)
{
    const CsvFieldSpans fields(line);
    QString reasons = issueRecordShape(line, fields, kHeaderFields);
    const QString batchDate = issueImportField(fields, 3);
    if (!batchDate.isEmpty() && !issueImportDate(batchDate, dateFormat).isValid())
        reasons += QStringLiteral(", - Batch Date is not in a valid format or is not a valid date ");
    const QString accountingDate = issueImportField(fields, 4);
    if (!accountingDate.isEmpty() && !issueImportDate(accountingDate, dateFormat).isValid())
        reasons += QStringLiteral(", - Accounting Date is not in a valid format or is not a valid date ");
    return reasons;
}

struct IssueImportLookups::File {
    File(const char* name, const char* index)
        : table(&QZDM->KQDATA)
    {
        table.SetTableName(QLatin1String(name));
        table.SetIndexFieldNames(QLatin1String(index));
        // Whether a record is there is all that is asked: its key alone is read.
        table.SetFieldsRead({ QLatin1String(index) });
        table.Open();
    }
    bool Holds(const QString& key)
    {
        // Codes mostly come in capitals: such a key is found as it is.
        if (const auto found = known.constFind(key); found != known.constEnd())
            return *found;
        const QString upper = key.toUpper();
        if (const auto found = known.constFind(upper); found != known.constEnd())
            return *found;
        return *known.insert(upper, table.FindKey({ key }));
    }
    TtbTable table;
    QHash<QString, bool> known;
};

namespace {

    // The codes of an issue line held to their fields' widths: the caption a
    // reason names, the line's field, whether it is stored as letters and
    // digits only, the field it is stored in.
    struct IssueLineCode {
        const char* caption;
        int column;
        bool lettersAndDigits;
        const char* field;
    };
    constexpr IssueLineCode kIssueLineCodes[] = { { "Location", 2, false, "location" },
        { "Item code", 3, false, "itemcode" }, { "Equipment", 8, true, "equipment" },
        { "Equipment CostCode", 9, true, "equipcostcode" }, { "Job", 10, true, "job" },
        { "Extra", 11, false, "extra" }, { "Costcode", 12, true, "costcode" }, { "Category", 13, false, "category" },
        { "Unit", 5, false, "uom" }, { "Requisition number", 14, false, "requisitionno" } };

    // The captions of kIssueLineCodes, made once: a reason naming one is rare.
    const QString& issueCodeCaption(std::size_t code)
    {
        static const std::vector<QString> captions = [] {
            std::vector<QString> made;
            for (const IssueLineCode& line : kIssueLineCodes)
                made.push_back(QLatin1String(line.caption));
            return made;
        }();
        return captions[code];
    }

    // The line's description, kept as it stands (not trimmed).
    constexpr int kDescriptionField = 6;

}

IssueImportLookups::IssueImportLookups()
{
    for (const IssueLineCode& code : kIssueLineCodes)
        codeFields_.emplace_back(QStringLiteral("ICISSUE"), QLatin1String(code.field));
}

IssueImportLookups::~IssueImportLookups() = default;

bool IssueImportLookups::HasLocation(const QString& location)
{
    if (!locations_)
        locations_ = std::make_unique<File>("location", "location");
    return locations_->Holds(location);
}

bool IssueImportLookups::HasItem(const QString& item)
{
    if (!items_)
        items_ = std::make_unique<File>("itmmastr", "itemcode");
    return items_->Holds(item);
}

QString IssueLineRejects(
    const QString& line, QString& dateFormat, IssueImportLookups& lookups, IssueLineValues* values)
{
    IssueLineValues read;
    const CsvFieldSpans spans(line);
    QString reasons = issueRecordShape(line, spans, kLineFields);
    // A value the store cannot hold is looked up nowhere.
    if (HoldsNulCharacter(line))
        return reasons;
    // Each field the checks read, read and trimmed once: most are asked for
    // twice, for their width and for their look-up.
    std::array<QString, kLineFields + 1> fields;
    for (int field = 2; field <= kLineFields; ++field)
        if (field != kDescriptionField)
            fields[std::size_t(field)] = issueImportField(spans, field);
    // A code longer than its field is refused before any look-up: cut, it
    // would find another record.
    QString tooLong;
    for (std::size_t i = 0; i < std::size(kIssueLineCodes); ++i) {
        const IssueLineCode& code = kIssueLineCodes[i];
        const QString& text = fields[std::size_t(code.column)];
        // Letters and digits alone are never longer than the text they come
        // from: they are taken only from a text too long as it stands.
        QString reason = lookups.CodeFields()[i].CodeTooLong(issueCodeCaption(i), text);
        if (!reason.isEmpty() && code.lettersAndDigits)
            reason = lookups.CodeFields()[i].CodeTooLong(issueCodeCaption(i), LettersAndDigits(text));
        if (!reason.isEmpty())
            tooLong += QStringLiteral(", - ") + reason + QLatin1Char(' ');
    }
    if (!tooLong.isEmpty())
        return reasons + tooLong;
    read.location = fields[2];
    if (read.location.isEmpty() || !lookups.HasLocation(read.location))
        reasons += QStringLiteral(", - Location does not exist ");
    read.item = fields[3];
    if (read.item.isEmpty() || !lookups.HasItem(read.item))
        reasons += QStringLiteral(", - Item code does not exist ");
    if (!issueNumberText(fields[4], read.quantity))
        reasons += QStringLiteral(", - Quantity is not in numeric format ");
    const QString& factor = fields[7];
    if (double given = 0; !factor.isEmpty() && !issueNumberText(factor, given))
        reasons += QStringLiteral(", - Conversion Factor is not in numeric format ");
    else if (given != 0)
        read.factor = given;
    const QString& equipment = read.equipment = FormatEquipment(fields[8]);
    if (!IsBlank(equipment) && (!EQPresent || !LineHostCodeExists(QStringLiteral("equipment"), equipment, QString())))
        reasons += QStringLiteral(", - Equipment Code does not exist ");
    const QString& equipCostCode = read.equipCostCode = FormatEquipCostCode(fields[9]);
    if (!IsBlank(equipment) && !IsBlank(equipCostCode)
        && (!EQPresent || !LineHostCodeExists(QStringLiteral("equipcostcode"), equipCostCode, QString())))
        reasons += QStringLiteral(", - Equipment CostCode does not exist ");
    // Extra, cost code and category are checked with a job; the write's tax
    // group takes them without one too.
    const QString& job = read.job = FormatJob(fields[10]);
    const QString& extra = read.extra = FormatExtra(fields[11]);
    const QString& costCode = read.costCode = FormatCostCode(fields[12]);
    const QString& category = read.category = FormatCategory(fields[13]);
    if (!IsBlank(job)) {
        if (KQJCDM == nullptr || KQJCDM->JobExists(job) != 1) {
            reasons += QStringLiteral(", - Job ") + job.trimmed() + QStringLiteral(" not valid");
        } else {
            // A job the entry window refuses (closed) is refused here too,
            // by the window's own rule.
            try {
                AcceptLineJob(*KQJCDM, job, {});
            } catch (const Exception& refusal) {
                reasons += QStringLiteral(", - ") + refusal.message();
            }
        }
        if (!IsBlank(extra) && (KQJCDM == nullptr || KQJCDM->ExtraExists(job, extra) != 1))
            reasons += QStringLiteral(", - Job/Extra ") + job.trimmed() + QLatin1Char('/') + extra.trimmed()
                + QStringLiteral(" combination not valid");
        if (KQJCDM == nullptr
            || (KQJCDM->CostCodeExists(job, extra, costCode) != 1
                && !LineHostCodeExists(QStringLiteral("costcode"), costCode, job)))
            reasons += QStringLiteral(", - Costcode not valid");
        if ((StdCategoriesExist && IsBlank(category))
            || (!IsBlank(category) && (KQJCDM == nullptr || !LineHostCodeExists(QStringLiteral("category"), category, job))))
            reasons += QStringLiteral(", - Category not valid");
    }
    if (const QString& issueDate = fields[15]; !issueDate.isEmpty()) {
        read.issueDate = issueImportDate(issueDate, dateFormat);
        if (!read.issueDate.isValid())
            reasons += QStringLiteral(", - Issue date is not a valid date");
    }
    read.uom = fields[5];
    // A line that passes the import's own checks is held to those the entry
    // window makes before it stores a line, on the line as it is written
    // (the job's fields, else the equipment's), so that no file stores what
    // the window refuses: a quantity of 0, equipment without its cost code.
    // The unit is the file's own, with its conversion factor: a label the
    // item's units need not hold.
    if (reasons.isEmpty()) {
        const bool toJob = !IsBlank(job);
        if (const auto refusal = CheckIssueLine({ read.item, read.location, toJob ? job : QString(),
                                                    toJob ? costCode : QString(), toJob ? category : QString(),
                                                    toJob ? QString() : equipment, toJob ? QString() : equipCostCode,
                                                    read.quantity },
                false))
            reasons += QStringLiteral(", - ") + refusal->message;
    }
    if (values != nullptr) {
        read.description = spans(kDescriptionField).left(30);
        read.requisition = fields[14];
        *values = std::move(read);
    }
    return reasons;
}

double IssueValue(const IssueLineValues& values, double unitCost)
{
    return values.quantity * (values.factor * unitCost);
}

QString IssueBatchTally::Add(double issueValue)
{
    // Every line of every run asks: the fields are found once.
    static const ImportField count(QStringLiteral("ICISSUESBTCH"), QStringLiteral("noofentries"));
    static const ImportField total(QStringLiteral("ICISSUESBTCH"), QStringLiteral("batchvalue"));
    if (!count.Fits(entries + 1))
        return QStringLiteral(", - The batch already holds as many lines as it can ");
    if (!std::isfinite(issueValue) || !total.Fits(RoundCurrency(value + issueValue)))
        return QStringLiteral(", - Issue value too large for the batch's total ");
    ++entries;
    value += issueValue;
    return {};
}

IssueImport::IssueImport(TQZDM& module)
    : module_(module)
    , dateFormat_(FormatSettings::ShortDateFormat())
{
}

IssueImport::~IssueImport() = default;

IssueImportCheck IssueImport::Check(const QString& path)
{
    taken_.reset();
    file_
        = std::make_unique<OpenedImportFile>(path, QStringLiteral("Cannot read the selected file"), Waiting);
    taken_.emplace(module_.KQDATA, *file_);
    const ImportedLines::GroupedLines records = taken_->NewGroupedLines(u"I,");
    if (!records.firstLine.startsWith(QStringLiteral("I,")))
        throw Exception(QStringLiteral("File is not the correct format"));
    IssueImportCheck checked;
    // Its batches are in already: the run only finishes the file's removal.
    checked.takenBefore = taken_->NothingNew();
    if (checked.takenBefore)
        return checked;
    checked.folder = QFileInfo(path).absolutePath();
    checked.rejectFile = QDir(checked.folder).filePath(IssueRejectFileName(path));
    QStringList skipped, kept;
    // Of each kept line, whether it is a batch header: each type read once.
    QList<bool> keptHeaders;
    for (const QStringList* lines : { &records.continuing, &records.lines })
        for (const QString& line : *lines) {
            const QString type = issueRecordType(line);
            if (type != QLatin1String("I") && type != QLatin1String("IL")) {
                skipped << line + QStringLiteral(" Record is not of Issue type");
            } else if (lines == &records.continuing) {
                checked.rejects << line;
            } else {
                kept << line;
                keptHeaders << (type == QLatin1String("I"));
            }
        }
    // Lines added to a batch after an earlier run took it: the batch may
    // be posted already, so they are rejected rather than added to it.
    checked.continuing = int(checked.rejects.size());
    checked.rejected = checked.continuing;
    for (QString& line : checked.rejects)
        line += QStringLiteral(
            ", - Added after its batch was imported: import it under a batch header of its own ");
    checked.skipped = int(skipped.size());
    writeIssueFile(
        QDir(checked.folder).filePath(IssueSkippedFileName(path)), skipped, records.encoding, IssueFileSafety::OnDisk);

    bool headerAccepted = true;
    int done = 0;
    IssueImportLookups lookups;
    IssuePricingMemo pricing;
    // The count and value of the batch being read, as the write stores them.
    IssueBatchTally batch;
    for (qsizetype at = 0; at < kept.size(); ++at) {
        const QString& line = kept.at(at);
        Progress(done++, int(kept.size()));
        QString reasons;
        IssueLineValues values;
        if (keptHeaders.at(at)) {
            values.header = true;
            reasons = IssueHeaderRejects(line, dateFormat_);
            headerAccepted = reasons.isEmpty();
            batch = {};
        } else {
            reasons = IssueLineRejects(line, dateFormat_, lookups, &values);
            if (reasons.isEmpty() && headerAccepted)
                reasons = batch.Add(IssueValue(values, pricing.UnitCostOf(values.item, values.location)));
        }
        if (reasons.isEmpty() && headerAccepted) {
            checked.keepers << line;
            checked.keptValues << std::move(values);
            ++checked.accepted;
        } else {
            checked.rejects << line + reasons;
            ++checked.rejected;
        }
    }
    // Earlier runs' rejects stay in the file until the clerk deals with them.
    if (!checked.rejects.isEmpty())
        AppendImportRejects(*file_, IssueRejectFileName(path), checked.rejects, QStringLiteral("\n"), records.encoding);
    writeIssueFile(
        QDir(checked.folder).filePath(IssueKeepersFileName(path)), checked.keepers, records.encoding,
        IssueFileSafety::Replaced);
    return checked;
}

QList<int> IssueImport::Write(const QString& path, const IssueImportCheck& checked)
{
    const QString keepersPath = QDir(checked.folder).filePath(IssueKeepersFileName(path));
    // The lines the check accepted, as it accepted them: IKEEPERS.TXT holds
    // the same, but a file may be changed while the question is asked, and
    // no line goes in unchecked.
    const QStringList& keepers = checked.keepers;
    // A file whose batches went in must not stay looking like one whose did
    // not: its removal is known to be possible before anything is written,
    // and a file changed since it was read is a writer still at it.
    file_->RefuseIfChanged();
    // The file goes once its batches are in, or once lines continuing a
    // batch taken before were rejected: nothing of it is then left to take.
    const bool takesAny = checked.continuing > 0
        || std::any_of(checked.keptValues.cbegin(), checked.keptValues.cend(),
            [](const IssueLineValues& values) { return !values.header; });
    if (takesAny)
        if (const QString refusal = file_->ChangeRefusal(); !refusal.isEmpty())
            throw Exception(QStringLiteral("The import file %1 could not be removed after the import (%2), so "
                                           "nothing was imported.")
                                .arg(QDir::toNativeSeparators(path), refusal));
    TtbDatabase& database = module_.KQDATA;
    TtbTable batches(&database), lines(&database);
    batches.SetTableName(QStringLiteral("icissuesbtch"));
    batches.SetIndexFieldNames(QStringLiteral("batchno"));
    GuardRecordErrors(batches, QStringLiteral("icissuesbtch"), { { "icissuesbtch", "issue batch" } });
    lines.SetTableName(QStringLiteral("icissue"));
    GuardRecordErrors(lines, QStringLiteral("icissue"), { { "icissue", "issue line" } });
    batches.Open();
    lines.Open();
    const ImportedIssueFields stored(lines);
    IssueAccountMemo accounts;
    // The lines written leave the items' costs and the locations' stock as they were.
    IssuePricingMemo pricing;
    QHash<QString, QString> debitAccounts;
    QList<int> created;
    // Each batch's count and value, summed as its lines are stored: the
    // batches are new, so their lines are exactly the ones written here.
    std::map<int, std::pair<int, double>> tallies;
    const QDate today = QDate::currentDate();
    try {
        TransactionGuard transaction(database);
        int batch = 0;
        // The header of the batch the next lines belong to.
        const QString* header = nullptr;
        int done = 0;
        for (qsizetype kept = 0; kept < keepers.size(); ++kept) {
            const QString& line = keepers.at(kept);
            Progress(done++, int(keepers.size()));
            if (checked.keptValues.at(kept).header) {
                header = &line;
                batch = 0;
                continue;
            }
            if (header == nullptr)
                continue;
            // A batch is made with its first line: a header whose lines were
            // all rejected, or that has none, makes none.
            if (batch == 0) {
                const CsvFieldSpans fields(*header);
                const QDate batchDate = issueImportDate(issueImportField(fields, 3), dateFormat_);
                const QDate accountingDate = issueImportDate(issueImportField(fields, 4), dateFormat_);
                batch = CreateStockBatch(batches,
                    { fields(2).left(30), SessionUserName, batchDate.isValid() ? batchDate : today,
                        accountingDate.isValid() ? accountingDate : today });
                created << batch;
            }
            // The line's fields as the check read them: each line is read and
            // each number converted once.
            const IssueLineValues& values = checked.keptValues.at(kept);
            const QString& item = values.item;
            const QString& location = values.location;
            const double quantity = values.quantity;
            const double factor = values.factor;
            lines.Append();
            stored.batch.SetValue(batch);
            stored.location.SetValue(location);
            stored.itemcode.SetValue(item);
            // Of what choosing the item sets (description, unit, factor, credit
            // account, unit cost) the record keeps only the unit cost: the
            // rest is set again from the record below.
            const double unitCost = pricing.UnitCostOf(item, location);
            stored.unitcost.SetValue(unitCost);
            stored.quantity.SetValue(quantity);
            stored.uom.SetValue(values.uom);
            stored.description.SetValue(values.description);
            stored.conversionfactor.SetValue(factor);
            const QString& equipment = values.equipment;
            const QString& equipCostCode = values.equipCostCode;
            const QString& job = values.job;
            const QString& extra = values.extra;
            const QString& costCode = values.costCode;
            const QString& category = values.category;
            const bool toEquipment = EQPresent && !IsBlank(equipment) && IsBlank(job);
            if (toEquipment) {
                stored.equipment.SetValue(equipment);
                stored.equipcostcode.SetValue(equipCostCode);
            }
            const bool toJob = JCPresent && !IsBlank(job) && !IsBlank(costCode) && (!IsBlank(category) || !StdCategoriesExist);
            if (toJob) {
                stored.job.SetValue(job);
                stored.extra.SetValue(extra);
                stored.costcode.SetValue(costCode);
                stored.category.SetValue(category);
            }
            stored.requisitionno.SetValue(values.requisition);
            // Lines of one charge share their account: the ledger is asked once a run.
            const QString none;
            const QString& chargedJob = toJob ? job : none;
            const QString& chargedExtra = toJob ? extra : none;
            const QString& chargedCostCode = toJob ? costCode : none;
            const QString& chargedCategory = toJob ? category : none;
            const QString& chargedEquipment = toEquipment ? equipment : none;
            const QString& chargedEquipCostCode = toEquipment ? equipCostCode : none;
            constexpr QChar apart(0x1f);
            const QString chargeKey = chargedJob % apart % chargedExtra % apart % chargedCostCode % apart
                % chargedCategory % apart % chargedEquipment % apart % chargedEquipCostCode % apart % item % apart
                % location;
            auto debit = debitAccounts.constFind(chargeKey);
            if (debit == debitAccounts.constEnd())
                debit = debitAccounts.insert(chargeKey,
                    DefaultGLAccount(chargedJob, chargedExtra, chargedCostCode, chargedCategory, chargedEquipment,
                        chargedEquipCostCode, item, location, QString()));
            stored.debitac.SetValue(*debit);
            // The credit account, the item's stock account at the location, is
            // set by the account rules below: a new line's is blank.
            if (TaxInUse()) {
                openIfClosed(QZDM->Items);
                QZDM->Items.Locate(QStringLiteral("itemcode"), item);
                stored.taxgroup.SetValue(
                    DefaultTaxGroup(job, extra, costCode, category, item, QString(), QString(), QString()));
            }
            stored.issuedate.SetValue(values.issueDate.isValid() ? values.issueDate : today);
            // The values' recalculation on a new line (no mark-up): of it the
            // record keeps the extended cost, written when not 0; the import's
            // issue value is the unit cost's, unrounded.
            if (const double extendedCost
                = RoundCurrency(factor * quantity * pricing.CostRateOf(item, location, AverageCostForm::BothAboveZero));
                extendedCost != 0)
                stored.extendedcost.SetValue(extendedCost);
            const double issueValue = IssueValue(values, unitCost);
            stored.issuevalue.SetValue(issueValue);
            SetIssueAccounts(lines, &accounts);
            lines.Post();
            auto& [entries, value] = tallies[batch];
            ++entries;
            value += issueValue;
            AdjustLifoFifoPending(lines, 1, &pricing);
        }
        for (const int number : created) {
            if (batches.FindKey({ number })) {
                const auto& [entries, value] = tallies[number];
                StoreStockBatchCountAndValue(batches, entries, value);
            }
        }
        // The record that the file was taken goes in with its batches.
        if (!created.isEmpty() || checked.continuing > 0)
            taken_->RecordTaken(QStringLiteral("Issues"));
        transaction.Commit();
        // The bar shows each line as it starts; the run is whole only now.
        Progress(done, int(keepers.size()));
    } catch (...) {
        if (lines.State() != TDataSetState::dsBrowse)
            lines.Cancel();
        if (QZDM->ItemLocations.Active())
            QZDM->ItemLocations.Refresh();
        throw;
    }
    // Only once the batches are in have the files served; a run that wrote
    // none leaves the import file as it was.
    CreatedBatches << created;
    Committed();
    QStringList notes;
    if (const QString failure = RemoveFile(keepersPath); !failure.isEmpty())
        notes << IssueKeepersFileName(path) + QStringLiteral(" could not be removed: ") + failure;
    if (!created.isEmpty() || checked.continuing > 0)
        notes << taken_->FinishFile(QStringLiteral("batches"));
    notes.removeAll(QString());
    ClosingNote = notes.join(u'\n');
    return created;
}

QList<int> IssueImport::Import(
    const QString& path, const std::function<bool(const IssueImportCheck&)>& proceed)
{
    return RunHoldingPostingFlag(PostingFlag::ImportInventory, [&]() -> QList<int> {
        ClosingNote.clear();
        const IssueImportCheck checked = Check(path);
        if (checked.takenBefore) {
            // Killed after its commit, the last run left its files behind.
            const QString keepersName = IssueKeepersFileName(path);
            const QString keepers = RemoveFile(QDir(QFileInfo(path).absolutePath()).filePath(keepersName));
            const QString left = taken_->FinishFile(QStringLiteral("batches"))
                + (keepers.isEmpty() ? QString() : u'\n' + keepersName + QStringLiteral(" could not be removed: ") + keepers);
            ClosingNote = QStringLiteral("The issues of %1 were imported before; nothing was imported again.")
                              .arg(QDir::toNativeSeparators(path))
                + (left.isEmpty() ? QStringLiteral(" The file is removed now.") : u'\n' + left);
            return {};
        }
        if (!proceed(checked))
            return {};
        return Write(path, checked);
    });
}
}

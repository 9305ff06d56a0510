/*
 * Turns a comma-separated file of orders, "C" header records followed by their "CI" lines, into
 * stored purchase orders and subcontracts. CsvOrderFileRefusal judges a file by its first 30
 * lines; Check reads it whole and sorts its orders into accepted_ and rejects_, where one bad
 * record rejects its whole order. Write stores accepted_ in one transaction, so Check has to come
 * first. KeepRejects, RemoveFile and MarkCompletedOrders then work from what those two left
 * behind: the rejects, whether the file was taken, and the order numbers already settled.
 */
#include "inquiries/CsvOrderImport.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QDate>
#include <QDir>
#include <QSet>
#include <QVariantList>

#include "data/FolderSettings.h"
#include "data/ControlSettings.h"
#include "data/ImportFileFields.h"
#include "data/ImportRejects.h"
#include "data/LockHandler.h"
#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "inquiries/HostSendFile.h"
#include "inquiries/ImportHostLookups.h"
#include "inquiries/ImportedOrderNumbers.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/OpenedImportFile.h"

using fieldaccess::fieldOf;

namespace {

const QString kNotHeader = QStringLiteral("First line is not a header");

// The fields a record needs: a header through its order date, a line
// through its unit of measure (the amount, and the received and item fields
// beyond it, may be left off). A record cut shorter is a reject.
constexpr int kHeaderFields = 6;
constexpr int kLineFields = 16;

// The comma is part of the test: without it "CI," and "CCO," records would pass as headers too.
bool isHeader(const QString& line) { return line.startsWith(QLatin1String("C,")); }

const QString kMissingFile = QStringLiteral("Import file does not exist.");

// A negative limit keeps all lines. The whole text is decoded and split before the cut, so the
// limit saves the caller's checks, not the reading.
QStringList linesOf(const QByteArray& bytes, qsizetype limit = -1)
{
    QStringList lines = SplitTextLines(DecodeTextFile(bytes).text);
    if (limit >= 0 && lines.size() > limit)
        lines.resize(limit);
    return lines;
}

// The reasons every record type shares: too few fields, a NUL character,
// a control character (a byte the file's code page leaves undefined).
QString recordShapeReasons(const QString& line, int fields)
{
    // Each reason starts with ", - " because checkGroup appends the reasons to the record itself:
    // a rejected record reads as its own text followed by one more comma-separated part per
    // reason. An empty result means nothing was found wrong, and callers rely on that.
    QString reasons;
    if (CsvFieldCount(line) < fields)
        reasons += QStringLiteral(", - ") + InvalidFieldCountText();
    if (HoldsNulCharacter(line))
        reasons += QStringLiteral(", - A field holds a NUL character");
    if (HoldsC1Control(line))
        reasons += QStringLiteral(", - A field holds a control character");
    return reasons;
}

void setField(TDataSet& table, const char* name, const QVariant& value) { fieldOf(table, name).SetValue(value); }

// No company id names no vendor (the address book's entries without one
// would otherwise answer for an empty vendor field).
QString vendorForCompany(const QString& companyId)
{
    // An empty result stands for both "no address book at hand" and "no such company"; checkHeader
    // treats the two alike and rejects the vendor.
    return KQAPDM != nullptr && !companyId.isEmpty() ? KQAPDM->VendorByCompanyId(companyId).trimmed()
                                                     : QString();
}

}

namespace {

// The codes of an order line held to their fields' widths: the caption a
// reason names, the line's field, whether it is stored as letters and
// digits only, the field it is stored in; in the order of their reasons.
struct CsvLineCode {
    const char* caption;
    // Counted from 1, as CsvField counts: column 1 is the record type.
    int column;
    // When set, checkLine measures the code after LettersAndDigits has been applied, so separators
    // typed in a job or cost code do not count towards its length.
    bool lettersAndDigits;
    const char* field;
};
// The order matters twice: it is the order of the reasons in a reject, and CheckedFields builds
// lineCodes from this table so that entry i of one belongs to entry i of the other.
constexpr CsvLineCode kCsvLineCodes[] = { { "Job", 8, true, "job" }, { "Extra", 9, false, "extra" },
    { "Cost code", 10, true, "costcode" }, { "Category", 11, false, "category" }, { "Item code", 21, false, "itemcode" },
    { "Unit", 16, false, "unitofmeasure" } };

}

// The stored fields that the file's values are measured against, built once per import object and
// used for every record. A value is checked against the field Write puts it in, so a new stored
// number or code needs its entry here as well as its check.
struct CsvOrderImport::CheckedFields {
    CheckedFields()
    {
        // Filled by walking kCsvLineCodes, which keeps the two in step; checkLine indexes both
        // with the same i.
        for (const CsvLineCode& code : kCsvLineCodes)
            lineCodes.emplace_back(QStringLiteral("PODETAIL"), QLatin1String(code.field));
    }
    const ImportField orderNumber { QStringLiteral("POHEADER"), QStringLiteral("ponumber") };
    const ImportField vendor { QStringLiteral("POHEADER"), QStringLiteral("supplier") };
    const ImportField retainage { QStringLiteral("POHEADER"), QStringLiteral("postdretention") };
    const ImportField orderValue { QStringLiteral("POHEADER"), QStringLiteral("poorigamount") };
    const ImportField revisedValue { QStringLiteral("POHEADER"), QStringLiteral("porevisedamt") };
    const ImportField orderTax { QStringLiteral("POHEADER"), QStringLiteral("taxtotal") };
    std::vector<ImportField> lineCodes;
    const ImportField amount { QStringLiteral("PODETAIL"), QStringLiteral("origextendedvalue") };
    const ImportField tax { QStringLiteral("PODETAIL"), QStringLiteral("taxamount") };
    const ImportField quantity { QStringLiteral("PODETAIL"), QStringLiteral("origqtyordered") };
    const ImportField rate { QStringLiteral("PODETAIL"), QStringLiteral("unitrate") };
    const ImportField received { QStringLiteral("PODETAIL"), QStringLiteral("qtyrecd") };
    const ImportField invoiced { QStringLiteral("PODETAIL"), QStringLiteral("valuereceived") };
};

// Returns the reason as text instead of throwing, an unreadable file's included; an empty string
// means the file may be tried. It is a first look at 30 lines, so a fault further down is found by
// Check, which reads them all.
QString CsvOrderFileRefusal(const QString& path)
{
    QStringList lines;
    try {
        lines = linesOf(OpenedImportFile(path, QStringLiteral("Cannot read the selected file")).Bytes(), 30);
    } catch (const Exception& error) {
        return error.message();
    }
    if (const QString refusal = HostSendRefusal(lines, path); !refusal.isEmpty())
        return refusal;
    // A header has to appear somewhere in the lines read. Passing this test also proves that lines
    // is not empty, which lines.first() below depends on. A first line starting with "CCO," is let
    // through here as long as a "C," line is among the 30.
    bool anyHeader = false;
    for (const QString& line : lines)
        anyHeader = anyHeader || isHeader(line);
    if (!anyHeader)
        return QStringLiteral("File is not the correct format");
    if (!isHeader(lines.first()) && !lines.first().startsWith(QLatin1String("CCO,")))
        return kNotHeader;
    return {};
}

CsvOrderImport::CsvOrderImport(TQZDM& module)
    : module_(module)
    , lookups_(module)
    , fields_(std::make_unique<CheckedFields>())
    , dateFormat_(FormatSettings::ShortDateFormat())
{
}

// Passes on the same dateFormat_ that checkHeader uses to write today's date into a record and
// that Write later reads the dates with, so the check and the write have to share this member.
bool CsvOrderImport::readDate(const QString& text) { return ReadImportDateSwitching(text, dateFormat_).isValid(); }

// Asked twice for a number out of the file: by checkHeader, where a taken number is a reject, and
// by Write, where a number taken since then makes its order be skipped.
bool CsvOrderImport::orderNumberTaken(const QString& number) { return ImportedOrderNumberTaken(module_.KQDATA, number); }

// Defined here, where CheckedFields is a complete type: the unique_ptr in fields_ cannot delete a
// type that is merely declared.
CsvOrderImport::~CsvOrderImport() = default;

// Reads the file and sorts its orders, writing nothing to the database. It throws when the file as
// a whole is unusable; a fault within one order becomes a reject, and the other orders go on.
void CsvOrderImport::Check(const QString& path)
{
    // taken_ is built on *file_, so it is dropped before file_ is replaced. took_ and continuing_
    // are reset here too, since RemoveFile and CheckFileCanGo would otherwise act on the previous
    // file's outcome.
    taken_.reset();
    took_ = false;
    continuing_ = 0;
    file_ = std::make_unique<OpenedImportFile>(path, kMissingFile, Waiting);
    taken_.emplace(module_.KQDATA, *file_);
    const ImportedLines::GroupedLines records = taken_->NewGroupedLines(u"C,");
    encoding_ = records.encoding;
    // The file's orders are in already: the run only finishes its removal.
    if (taken_->NothingNew())
        return;
    const QStringList& lines = records.lines;
    if (const QString refusal = HostSendRefusal(records.continuing + lines, path); !refusal.isEmpty())
        throw Exception(refusal);
    if (!isHeader(records.firstLine))
        throw Exception(kNotHeader);
    // Both parts are tested before any order is checked, so one record of another type refuses the
    // file instead of ending up in somebody's order.
    for (const QStringList* part : { &records.continuing, &lines })
        for (const QString& line : *part)
            if (!isHeader(line) && !line.startsWith(QLatin1String("CI,")))
                throw Exception(
                    QStringLiteral("The selected file does not appear to be the correct format."));
    accepted_.clear();
    rejects_.clear();
    fileNumbers_.clear();
    // Fixed once so that the missing or unreadable order dates of one check become the same day,
    // even across midnight.
    today_ = QDate::currentDate();
    acceptedOrders_ = rejectedOrders_ = 0;
    // Lines added to an order after an earlier run took it: the order may
    // be committed already, so they are rejected, as one reject, rather
    // than added to it.
    continuing_ = int(records.continuing.size());
    if (continuing_ > 0) {
        for (const QString& line : records.continuing)
            rejects_ << line
                    + QStringLiteral(", - Added after its order was imported: import it under an order "
                                     "header of its own");
        ++rejectedOrders_;
    }
    // Gathers a header and the lines after it, and hands the group on when the next header
    // appears. With C, CI, CI, C, CI the second C sends off a group of three records, and the test
    // after the loop sends off the last group of two.
    QStringList group;
    for (const QString& line : lines) {
        if (CsvField(line, 1).trimmed() == QLatin1String("C")) {
            if (!group.isEmpty())
                checkGroup(group);
            group = { line };
        } else if (CsvField(line, 1).trimmed() == QLatin1String("CI")) {
            group << line;
        }
    }
    // A header without lines at the end is neither imported nor rejected.
    if (group.size() > 1)
        checkGroup(group);
}

// Takes the group by value because the records are changed on the way: checkHeader may replace the
// vendor or the order date, and reasons are appended. Accepted records have no reasons to append,
// so Write gets them with just those replacements.
void CsvOrderImport::checkGroup(QStringList group)
{
    QString orderNumber;
    bool rejected = false;
    double value = 0, tax = 0;
    // The loop does not stop at the first fault, so a reject shows the reasons of all its records
    // at once. The header comes first and sets orderNumber, which each line is then compared with;
    // value and tax add up over the lines.
    for (QString& line : group) {
        const QString reasons
            = isHeader(line) ? checkHeader(line, orderNumber) : checkLine(line, orderNumber, value, tax);
        rejected = rejected || !reasons.isEmpty();
        line += reasons;
    }
    // Lines that each fit may still add up past what the order's totals hold.
    if (!rejected && !orderTotalsFit(value, tax)) {
        // The reason goes on the header because no single line is at fault.
        group.first() += QStringLiteral(", - Order total too large");
        rejected = true;
    }
    if (rejected) {
        rejects_ << group;
        ++rejectedOrders_;
    } else {
        accepted_ << group;
        ++acceptedOrders_;
    }
}

QString CsvOrderImport::checkHeader(QString& line, QString& orderNumber)
{
    QString reasons = recordShapeReasons(line, kHeaderFields);
    orderNumber = CsvField(line, 2).trimmed();
    // A value the store cannot hold is looked up nowhere.
    if (HoldsNulCharacter(line))
        return reasons;
    // The tests run from cheap to costly and give one reason at most: missing, too long, repeated
    // in this file, then already stored. Without the option the file's number is not tested here,
    // and Write asks for a new one.
    if (FileNumbers) {
        // Order numbers are keys without regard to letter case.
        const QString number = orderNumber.toUpper();
        const QString tooLong = fields_->orderNumber.CodeTooLong(QStringLiteral("PO Number"), orderNumber);
        if (orderNumber.isEmpty())
            reasons += QStringLiteral(", - PO Number required with \"Use order number from file\" option");
        else if (!tooLong.isEmpty())
            reasons += QStringLiteral(", - ") + tooLong;
        else if (fileNumbers_.contains(number))
            reasons += QStringLiteral(", - PO Number repeated in the import file");
        else if (orderNumberTaken(orderNumber))
            reasons += QStringLiteral(", - PO Number already exists");
        // Recorded even when the order is rejected for something else, so a second order under
        // that number is still reported as repeated. In upper case "po12" and "PO12" are the same
        // entry.
        fileNumbers_.insert(number);
    }
    const QString vendor = FormatVendor(CsvField(line, 5).trimmed());
    // A vendor code longer than the field is no vendor's (cut, it would be
    // another's); it may still be an address-book company id.
    const QString vendorTooLong = fields_->vendor.CodeTooLong(QStringLiteral("Vendor"), vendor);
    // Three cases lead to the company look-up: an explicit CONTACTID prefix, a code too long for
    // the field, and a code that is no known vendor. The prefix is nine characters and mid(10)
    // also skips the separator after it, so "CONTACTID:77" gives "77". A vendor found this way is
    // put into field 5, where Write reads it.
    if (vendor.left(9).toUpper() == QLatin1String("CONTACTID") || !vendorTooLong.isEmpty()
        || !lookups_.VendorExists(vendor)) {
        const QString companyId
            = vendor.left(9).toUpper() == QLatin1String("CONTACTID") ? vendor.mid(10).trimmed() : vendor.trimmed();
        const QString found = vendorForCompany(companyId);
        if (found.isEmpty())
            reasons += QStringLiteral(", - ")
                + (vendorTooLong.isEmpty() ? QStringLiteral("Vendor not valid") : vendorTooLong);
        else
            line = ReplaceCsvField(line, 5, found);
    }
    // An empty date is not an error, and the record's field stays empty; Write then stores its own
    // current date.
    QString orderDate = CsvField(line, 6).trimmed();
    if (orderDate.isEmpty())
        orderDate = today_.toString(dateFormat_);
    if (!readDate(orderDate)) {
        // An order date that reads neither way becomes today's.
        line = ReplaceCsvField(line, 6, today_.toString(dateFormat_));
        if (!readDate(CsvField(line, 6).trimmed()))
            reasons += QStringLiteral(", - PO Order Date not valid");
    }
    // This compares text, not numbers: an empty field and a plain "0" both mean no delivery date
    // and are not read as one. Write uses the same test, so what is skipped here is not stored
    // there.
    const QString delivery = CsvField(line, 26).trimmed();
    if (delivery > QLatin1String("0") && !readDate(delivery))
        reasons += QStringLiteral(", - Delivery Date not valid");
    const QString retainage = CsvField(line, 7).trimmed();
    if (!retainage.isEmpty() && !fields_->retainage.ReadNumber(retainage))
        reasons += QStringLiteral(", - Retainage not a valid number");
    return reasons;
}

// Returns the reasons against one line and adds the line's worth and tax to the order's running
// totals. The early returns leave the totals short, which does no harm: they come with a reason,
// and checkGroup then rejects the order without looking at its totals.
QString CsvOrderImport::checkLine(const QString& line, const QString& orderNumber, double& value, double& tax)
{
    QString reasons = recordShapeReasons(line, kLineFields);
    // A value the store cannot hold is looked up nowhere.
    if (HoldsNulCharacter(line))
        return reasons;
    const CsvFields fields(line);
    const auto field = [&fields](int n) { return fields(n).trimmed(); };
    // A code longer than its field is refused before any look-up: cut, it
    // would find another record.
    QString tooLong;
    for (std::size_t i = 0; i < std::size(kCsvLineCodes); ++i) {
        const CsvLineCode& code = kCsvLineCodes[i];
        const QString text = field(code.column);
        if (const QString reason = fields_->lineCodes[i].CodeTooLong(
                QLatin1String(code.caption), code.lettersAndDigits ? LettersAndDigits(text) : text);
            !reason.isEmpty())
            tooLong += QStringLiteral(", - ") + reason;
    }
    if (!tooLong.isEmpty())
        return reasons + tooLong;
    // A number must fit the order line field it is stored in.
    const auto numeric = [&](int n, const ImportField& storedIn, const char* reason) {
        const QString text = field(n);
        if (text.isEmpty())
            return std::optional<double>();
        const std::optional<double> read = storedIn.ReadNumber(text);
        if (!read)
            reasons += QLatin1String(reason);
        return read;
    };
    // A number read before its check (the quantity and rate the amount
    // needs) is held to its field where its reason belongs.
    const auto fitting = [&](int n, const std::optional<double>& read, const ImportField& storedIn, const char* reason) {
        if (!field(n).isEmpty() && !(read && storedIn.Fits(*read)))
            reasons += QLatin1String(reason);
    };
    // Read ahead of their own checks because the amount test below needs their product; whether
    // each fits its field is reported further down by fitting, which keeps the reasons in column
    // order.
    const std::optional<double> quantity = ReadImportNumber(field(14)), rate = ReadImportNumber(field(15));
    if (field(1) != QLatin1String("CI"))
        reasons += QStringLiteral(", - First field is not C or CI");
    if (field(2) != orderNumber)
        reasons += QStringLiteral(", - PO number not same as in Header");
    if (!field(6).isEmpty() && !readDate(field(6)))
        reasons += QStringLiteral(", - Delivery Date not valid");
    // With the amount left blank, a quantity of 10 at a rate of 2.5 makes the line worth 25, and
    // it is that product which has to fit the amount field. Two numbers that each fit can still
    // multiply to one that does not.
    const std::optional<double> amount = numeric(17, fields_->amount, ", - Amount not a valid number");
    // Without an amount the line is worth its quantity at its rate.
    const bool amountGiven = field(17) > QLatin1String("0");
    if (!amountGiven && quantity && rate && !fields_->amount.Fits(*quantity * *rate))
        reasons += QStringLiteral(", - Amount not a valid number");
    const QString job = RightJustifyKey10(field(8));
    const QString extra = FormatExtra(field(9));
    const QString costCode = RightJustifyKey12(field(10));
    const QString category = FormatCategory(field(11));
    // The formatted keys may be nothing but padding, so presence is judged on the trimmed text
    // while the look-ups get the padded form.
    const bool hasJob = !job.trimmed().isEmpty(), hasExtra = !extra.trimmed().isEmpty();
    const bool hasCostCode = !costCode.trimmed().isEmpty(), hasCategory = !category.trimmed().isEmpty();
    // Without the host's job cost data the codes cannot be looked up and these checks are passed
    // over; the rules further down, on which code needs which other, hold either way.
    if (KQJCDM != nullptr) {
        if (hasJob && KQJCDM->JobExists(job) != 1)
            reasons += QStringLiteral(", - Job ") + job + QStringLiteral(" not valid");
        if (hasJob && hasExtra && !LineHostCodeExists(QStringLiteral("extra"), extra, job))
            reasons += QStringLiteral(", - Job/Extra ") + job + u'/' + extra + QStringLiteral(" combination not valid");
        if (hasCostCode) {
            TtbTable& jobCodes = KQJCDM->costcodes;
            TtbTable& standard = KQJCDM->STDCOSTCODES;
            openIfClosed(jobCodes);
            openIfClosed(standard);
            const QString typed = FormatCostCode(costCode);
            // The job's own cost codes are tried first and the standard list second. Locate
            // ignores letter case, so a hit is compared with the typed code once more, and one
            // that is not identical is refused with the group cost code reason.
            if (jobCodes.Locate(QStringLiteral("PJOB;PEXTRA;PHASE"),
                    QVariantList { FormatJob(job), extra, typed }, loCaseInsensitive)) {
                if (fieldOf(jobCodes, "PHASE").AsString() != typed)
                    reasons += QStringLiteral(", - Cost code must not be a group cost code.");
            } else if (standard.Locate(QStringLiteral("SPHASE"), typed, loCaseInsensitive)) {
                if (fieldOf(standard, "SPHASE").AsString() != typed)
                    reasons += QStringLiteral(", - Cost code must not be a group cost code.");
            } else {
                reasons += QStringLiteral(", - Costcode not valid");
            }
        }
        if (hasCategory && !LineHostCodeExists(QStringLiteral("category"), category, job))
            reasons += QStringLiteral(", - Category not valid");
    }
    // The codes form a chain: an extra or a cost code needs a job, a category needs a cost code,
    // and a job in turn needs a cost code. A line with none of them passes, being charged to no
    // job.
    if (hasExtra && !hasJob)
        reasons += QStringLiteral(", - Extra exists without a job");
    if (hasCostCode && !hasJob)
        reasons += QStringLiteral(", - Cost code exists without a job");
    if (hasCategory && !hasCostCode)
        reasons += QStringLiteral(", - Category exists without a cost code");
    if (StdCategoriesExist && hasJob && !hasCategory)
        reasons += QStringLiteral(", - Category required");
    if (hasJob && !hasCostCode)
        reasons += QStringLiteral(", - Cost code required");
    std::optional<double> lineTax;
    // With tax in use a bad group or amount is a reject. Otherwise the tax is still read, but text
    // that is no number counts as 0 and gives no reason.
    if (TaxInUse()) {
        if (!field(12).isEmpty() && !HostTaxGroupRate(field(12)))
            reasons += QStringLiteral(", - Invalid Tax Group");
        lineTax = numeric(13, fields_->tax, ", - Invalid Tax amount");
    } else {
        lineTax = ReadImportNumber(field(13));
    }
    fitting(14, quantity, fields_->quantity, ", - Units/Qty not a valid number");
    fitting(15, rate, fields_->rate, ", - Rate not a valid number");
    numeric(19, fields_->received, ", - Already Received not a valid number");
    numeric(20, fields_->invoiced, ", - Already Invoiced not a valid number");
    if (!field(21).isEmpty()) {
        TtbTable& items = module_.Items;
        openIfClosed(items);
        if (!items.Locate(QStringLiteral("itemcode"), field(21), {}))
            reasons += QStringLiteral(", - Invalid item code");
    }
    // What the line adds to its order's totals, as lineValue gives it.
    value += amountGiven && amount ? *amount : quantity.value_or(0) * rate.value_or(0);
    tax += lineTax.value_or(0);
    return reasons;
}

bool CsvOrderImport::orderTotalsFit(double value, double tax) const
{
    // finishHeader stores the one sum as both the original and the revised order amount, so it has
    // to fit both fields.
    return fields_->orderValue.Fits(value) && fields_->revisedValue.Fits(value) && fields_->orderTax.Fits(tax);
}

double CsvOrderImport::lineValue(const CsvFields& field)
{
    // Without an amount the line is worth its quantity at its rate.
    const auto amount = ReadImportNumber(field(17));
    return amount && field(17).trimmed() > QLatin1String("0")
        ? *amount
        : ReadImportNumber(field(14)).value_or(0) * ReadImportNumber(field(15)).value_or(0);
}

// Stores the accepted orders and returns their numbers, in the file's order. A first pass settles
// which orders are skipped and how many lines the others have; the second writes a header, its
// lines and then the header's totals. Any exception leaves the transaction uncommitted and is
// passed on.
QStringList CsvOrderImport::Write()
{
    // A file changed since it was read is a writer still at it: nothing goes in.
    file_->RefuseIfChanged();
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA);
    // A record another workstation holds is waited for, as postings wait.
    OpenGuardedTable(orders, "poheader", "ponumber", "order");
    OpenGuardedTable(lines, "podetail", "ponumber;polineno", "order line");
    const QDate today = QDate::currentDate();
    const auto dateOf = [this](const QString& text) { return ReadImportDate(text.trimmed(), dateFormat_); };
    QStringList written;
    const OrderNumberingRun numbering;
    ImportedOrderNumbers numbers;
    // Which orders are written: a file number stored elsewhere since the
    // check skips its order.
    QList<bool> skipped;
    qint64 lineCount = 0;
    // Holds one entry per header, in file order, and the writing loop steps through it with its
    // own header counter, so both passes have to walk accepted_ alike. The lines counted are
    // exactly those that get an id: with orders of 3 and 2 lines and the second skipped, 3 ids are
    // reserved.
    for (const QString& line : std::as_const(accepted_)) {
        if (isHeader(line))
            skipped << (FileNumbers && orderNumberTaken(CsvField(line, 2).trimmed()));
        else if (!skipped.isEmpty() && !skipped.last())
            ++lineCount;
    }
    try {
        TransactionGuard transaction(module_.KQDATA);
        // The record that the file was taken goes in with its orders.
        const bool takesAny
            = continuing_ > 0 || std::find(skipped.cbegin(), skipped.cend(), false) != skipped.cend();
        if (takesAny)
            taken_->RecordTaken(QStringLiteral("CSV orders"));
        QString orderNumber, vendor;
        bool skipping = false;
        qsizetype header = -1;
        double value = 0, tax = 0;
        // Whether every line of the order is completed (an order without
        // lines too): it is then stored complete with its totals.
        bool allCompleted = true;
        // The line ids of the lines written, in one store of the counter.
        qint64 nextLine = lineCount > 0 ? ReservePOLineNumbers(module_, lineCount) : 0;
        // Closes the order before the current header, and the last one after the loop. The header
        // was posted before its lines, when its totals were not known, so it is found again by its
        // number and edited. An empty orderNumber means there is nothing to close: no order yet,
        // or a skipped one.
        const auto finishHeader = [&] {
            if (orderNumber.isEmpty())
                return;
            orders.FindKey({ orderNumber });
            orders.Edit();
            setField(orders, "poorigamount", value);
            setField(orders, "porevisedamt", value);
            if (TaxInUse())
                setField(orders, "taxtotal", tax);
            if (allCompleted)
                setField(orders, "postatus", 5);
            orders.Post();
        };
        for (qsizetype i = 0; i < accepted_.size(); ++i) {
            const QString& line = accepted_.at(i);
            const CsvFields field(line);
            if (field(1).trimmed() == QLatin1String("C")) {
                // Has to run before the number, the totals and allCompleted are reset for the new
                // order, as it stores all of them.
                finishHeader();
                orderNumber.clear();
                value = tax = 0;
                allCompleted = true;
                const QString fileNumber = field(2).trimmed();
                skipping = skipped.at(++header);
                if (skipping)
                    continue;
                const int type = field(3).trimmed() == QLatin1String("1") ? orders::OrderType::Subcontract
                                                                          : orders::OrderType::PurchaseOrder;
                // An empty number asks for a new one; the number returned is what the lines and
                // the result list carry.
                orderNumber = numbers.NewHeader(orders, FileNumbers ? fileNumber : QString(), type);
                vendor = FormatVendor(field(5).trimmed()).left(10);
                setField(orders, "srcecurrratedate", today);
                setField(orders, "srcecurrrate", 1.0);
                setField(orders, "datestamp", today);
                setField(orders, "operator", UserID);
                if (!field(4).isEmpty())
                    setField(orders, "podesc", field(4));
                setField(orders, "supplier", vendor);
                const QDate orderDate = field(6).trimmed().isEmpty() ? today : dateOf(field(6));
                setField(orders, "podate", orderDate.isValid() ? orderDate : today);
                if (const auto retainage = ReadImportNumber(field(7)))
                    setField(orders, "postdretention", *retainage);
                lookups_.PutVendor(orders, vendor, field(11).isEmpty());
                // An address in the file takes the place of the vendor's own: the fields 11 to 15
                // are used together, and field 11 alone decides. The address parts are cut to
                // length here, since checkHeader does not measure them.
                if (!field(11).isEmpty()) {
                    setField(orders, "supadd1", field(11).left(30));
                    setField(orders, "supadd2", field(12).left(30));
                    setField(orders, "supadd3", field(13).left(30));
                    setField(orders, "supaddstate", field(14).left(4));
                    setField(orders, "supaddzip", field(15).left(10));
                }
                setField(orders, "jobadd1", field(16).left(30));
                setField(orders, "jobadd2", field(17).left(30));
                setField(orders, "jobadd3", field(18).left(30));
                setField(orders, "jobstate", field(19).left(4));
                setField(orders, "jobzip", field(20).left(10));
                if (field(26).trimmed() > QLatin1String("0"))
                    if (const QDate delivery = dateOf(field(26)); delivery.isValid())
                        setField(orders, "deliverydate", delivery);
                if (TaxInUse())
                    setField(orders, "taxgroup", CtlDefaultTaxGroup);
                orders.Post();
                written << orderNumber;
                continue;
            }
            // Lines of a skipped order are passed over without using up an id.
            if (skipping || orderNumber.isEmpty())
                continue;
            if (BeforeLineWritten)
                BeforeLineWritten(int(i));
            lines.Append();
            setField(lines, "polineno", nextLine++);
            setField(lines, "ponumber", orderNumber);
            const QString description = field(4) + u' ' + field(7);
            setField(lines, "description", description);
            setField(lines, "shortdescription", description.left(29));
            if (!field(6).trimmed().isEmpty())
                if (const QDate delivery = dateOf(field(6)); delivery.isValid())
                    setField(lines, "deliverydate", delivery);
            // Builds the keys by the same formatting steps as checkLine, so the codes stored are
            // the ones that were looked up there.
            const QString job = FormatJob(RightJustifyKey10(field(8).trimmed())).left(10);
            const QString extra = FormatExtra(field(9)).left(10);
            const QString costCode = FormatCostCode(RightJustifyKey12(field(10).trimmed())).left(12);
            const QString category = FormatCategory(field(11)).left(3);
            setField(lines, "job", job);
            setField(lines, "extra", extra);
            setField(lines, "costcode", costCode);
            setField(lines, "category", category);
            const QString item = field(21).trimmed();
            if (!item.isEmpty()) {
                setField(lines, "itemcode", item);
                setField(lines, "location", CtlDefaultLocation);
            }
            const double quantity = ReadImportNumber(field(14)).value_or(0);
            const double rate = ReadImportNumber(field(15)).value_or(0);
            setField(lines, "origqtyordered", quantity);
            setField(lines, "revqtyordered", quantity);
            setField(lines, "unitrate", rate);
            setField(lines, "unitofmeasure", field(16).trimmed());
            setField(lines, "conversionfactor", 1.0);
            setField(lines, "unitsinsum", quantity);
            setField(lines, "glaccount",
                lookups_.GLAccount(job, extra, costCode, category, item, CtlDefaultLocation, vendor));
            const double extended = lineValue(field);
            setField(lines, "origextendedvalue", extended);
            setField(lines, "revextendedvalue", extended);
            // A line is complete when all of its quantity has been received, or when its whole
            // value has been invoiced. With 10 ordered, 10 received completes it and 4 does not,
            // unless the invoiced value equals the line's. A quantity of 0 received does not count
            // as fully received.
            bool completed = false;
            if (const auto received = ReadImportNumber(field(19))) {
                setField(lines, "qtyrecd", *received);
                setField(lines, "unitsrecinsum", *received);
                completed = *received != 0 && *received == quantity;
            }
            if (const auto invoiced = ReadImportNumber(field(20))) {
                setField(lines, "valuereceived", *invoiced);
                completed = completed || extended == *invoiced;
            }
            setField(lines, "completed", completed);
            allCompleted = allCompleted && completed;
            double lineTax = 0;
            if (TaxInUse()) {
                QString group = field(12).trimmed().isEmpty() ? QString() : FormatTaxGroup(field(12));
                // The group named in the file goes first; without one it is worked out from the
                // line's codes, the item and the vendor.
                if (group.isEmpty())
                    group = lookups_.TaxGroup(job, extra, costCode, category, item, vendor, CtlDefaultLocation);
                setField(lines, "taxgroup", group);
                double taxRate = 0;
                if (!group.trimmed().isEmpty()) {
                    if (const auto given = ReadImportNumber(field(13)); given && *given != 0) {
                        lineTax = *given;
                        // A given tax on a line of no value has no rate.
                        taxRate = extended != 0 ? *given / extended : 0;
                    } else if (const auto groupRate = lookups_.TaxRate(group)) {
                        // The group's rate is a percentage: 200.00 at a rate of 7 gives a tax of
                        // 14.00, rounded to currency.
                        lineTax = RoundCurrency(extended * *groupRate / 100);
                        taxRate = *groupRate;
                    }
                }
                setField(lines, "taxamount", lineTax);
                setField(lines, "revtaxamount", lineTax);
                setField(lines, "taxrate", taxRate);
            }
            lines.Post();
            value += extended;
            tax += lineTax;
        }
        finishHeader();
        transaction.Commit();
        // Set after the commit, so a run that failed leaves took_ false and RemoveFile does not
        // touch the file on its account.
        took_ = takesAny;
        settled_ = QSet<QString>(written.cbegin(), written.cend());
    } catch (...) {
        // Both tables are declared outside the try block and still exist here, perhaps with a
        // record half filled in; that edit is dropped before the exception goes on.
        for (TtbTable* table : { &orders, &lines })
            if (table->Active())
                table->Cancel();
        throw;
    }
    numbers.Settle();
    return written;
}

bool CsvOrderImport::TakenBefore() const { return taken_ && taken_->NothingNew(); }

// Belongs before Write, as its message promises that nothing was imported. With no accepted order
// and no late additions the file will not be taken, so it need not be removable.
void CsvOrderImport::CheckFileCanGo() const
{
    if (acceptedOrders_ == 0 && continuing_ == 0)
        return;
    file_->RefuseIfChanged();
    if (const QString refusal = file_->ChangeRefusal(); !refusal.isEmpty())
        throw Exception(QStringLiteral("The import file %1 could not be removed after the import (%2), so "
                                       "nothing was imported.")
                            .arg(QDir::toNativeSeparators(file_->Path()), refusal));
}

void CsvOrderImport::KeepRejects() const
{
    // The rejects are appended, in the encoding Check found the file in, so that the records keep
    // the characters they came with.
    if (!rejects_.isEmpty())
        AppendImportRejects(*file_,
            ImportOutputName(file_->FileName(), QStringLiteral("Rejects.txt"), QStringLiteral("Rejects1.txt")),
            rejects_, QStringLiteral("\r\n"), encoding_);
}

QString CsvOrderImport::RemoveFile()
{
    // The file goes when this run took it or an earlier run already had. One whose orders were all
    // rejected, with no late additions, was not taken and stays where it is.
    if (!took_ && !TakenBefore())
        return {};
    return taken_->FinishFile(QStringLiteral("orders"));
}

// Sets the complete status on those of the given orders whose lines are all completed, in one
// transaction. It does not take the status back from an order with open lines, and an order
// without lines counts as complete, as in Write.
void CsvOrderImport::MarkCompletedOrders(const QStringList& numbers)
{
    if (numbers.isEmpty())
        return;
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA);
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    TransactionGuard transaction(module_.KQDATA);
    for (const QString& number : numbers) {
        // The run's own orders were stored complete or not with their lines.
        if (settled_.contains(number) || !orders.Locate(QStringLiteral("ponumber"), number, {}))
            continue;
        bool allCompleted = true;
        // The index starts with ponumber, so a range on that column alone covers the lines of one
        // order. The loop ends at the first open line, and the range is lifted before the next
        // order sets its own.
        lines.SetRange({ number }, { number });
        for (lines.First(); !lines.Eof() && allCompleted; lines.Next())
            allCompleted = fieldOf(lines, "completed").AsBoolean();
        lines.CancelRange();
        if (allCompleted) {
            orders.Edit();
            setField(orders, "postatus", 5);
            orders.Post();
        }
    }
    transaction.Commit();
}

#include "inquiries/CsvOrderImport.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QVariantList>

#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/ControlSettings.h"
#include "data/ImportFileFields.h"
#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderTypeSelection.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"

using fieldaccess::fieldOf;

namespace {

const QString kNotHeader = QStringLiteral("First line is not a header");

bool isHeader(const QString& line) { return line.startsWith(QLatin1String("C,")); }

QStringList readLines(const QString& path, qsizetype limit = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the selected file"));
    QStringList lines;
    while (!file.atEnd() && (limit < 0 || lines.size() < limit)) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    return lines;
}

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void setField(TDataSet& table, const char* name, const QVariant& value) { fieldOf(table, name).SetValue(value); }

QString vendorForCompany(const QString& companyId)
{
    return KQAPDM != nullptr ? KQAPDM->VendorByCompanyId(companyId).trimmed() : QString();
}

}

QString CsvOrderFileRefusal(const QString& path)
{
    QStringList lines;
    try {
        lines = readLines(path, 30);
    } catch (const Exception& error) {
        return error.message();
    }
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
    , dateFormat_(FormatSettings::ShortDateFormat())
{
}

bool CsvOrderImport::readDate(const QString& text) { return ReadImportDateSwitching(text, dateFormat_).isValid(); }

bool CsvOrderImport::orderNumberTaken(const QString& number)
{
    // A number kept in the order history is as taken as a live one.
    for (const char* file : { "poheader", "HistPOH" }) {
        TtbTable orders(&module_.KQDATA);
        OpenTableOn(orders, file, "ponumber");
        if (orders.Locate(QStringLiteral("ponumber"), number, {}))
            return true;
    }
    return false;
}

void CsvOrderImport::Check(const QString& path)
{
    if (!QFile::exists(path))
        throw Exception(QStringLiteral("Import file does not exist."));
    const QStringList lines = readLines(path);
    if (lines.isEmpty() || !isHeader(lines.first()))
        throw Exception(kNotHeader);
    for (const QString& line : lines)
        if (!isHeader(line) && !line.startsWith(QLatin1String("CI,")))
            throw Exception(QStringLiteral("The selected file does not appear to be the correct format."));
    accepted_.clear();
    rejects_.clear();
    acceptedOrders_ = rejectedOrders_ = 0;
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

void CsvOrderImport::checkGroup(QStringList group)
{
    QString orderNumber;
    bool rejected = false;
    for (QString& line : group) {
        const QString reasons = isHeader(line) ? checkHeader(line, orderNumber) : checkLine(line, orderNumber);
        rejected = rejected || !reasons.isEmpty();
        line += reasons;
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
    QString reasons;
    orderNumber = CsvField(line, 2).trimmed();
    if (FileNumbers) {
        if (orderNumber.isEmpty())
            reasons += QStringLiteral(", - PO Number required with \"Use order number from file\" option");
        else if (orderNumberTaken(orderNumber.left(12)))
            reasons += QStringLiteral(", - PO Number already exists");
    }
    const QString vendor = FormatVendor(CsvField(line, 5).trimmed());
    if (vendor.left(9).toUpper() == QLatin1String("CONTACTID") || !HostVendorExists(vendor)) {
        const QString companyId
            = vendor.left(9).toUpper() == QLatin1String("CONTACTID") ? vendor.mid(10).trimmed() : vendor.trimmed();
        const QString found = vendorForCompany(companyId);
        if (found.isEmpty())
            reasons += QStringLiteral(", - Vendor not valid");
        else
            line = ReplaceCsvField(line, 5, found);
    }
    QString orderDate = CsvField(line, 6).trimmed();
    if (orderDate.isEmpty())
        orderDate = QDate::currentDate().toString(dateFormat_);
    if (!readDate(orderDate)) {
        // An order date that reads neither way becomes today's.
        line = ReplaceCsvField(line, 6, QDate::currentDate().toString(dateFormat_));
        if (!readDate(CsvField(line, 6).trimmed()))
            reasons += QStringLiteral(", - PO Order Date not valid");
    }
    const QString delivery = CsvField(line, 26).trimmed();
    if (delivery > QLatin1String("0") && !readDate(delivery))
        reasons += QStringLiteral(", - Delivery Date not valid");
    return reasons;
}

QString CsvOrderImport::checkLine(const QString& line, const QString& orderNumber)
{
    QString reasons;
    const auto field = [&line](int n) { return CsvField(line, n).trimmed(); };
    const auto numeric = [&](int n, const char* reason) {
        if (!field(n).isEmpty() && !numberOf(field(n)))
            reasons += QLatin1String(reason);
    };
    if (field(1) != QLatin1String("CI"))
        reasons += QStringLiteral(", - First field is not C or CI");
    if (field(2) != orderNumber)
        reasons += QStringLiteral(", - PO number not same as in Header");
    if (!field(6).isEmpty() && !readDate(field(6)))
        reasons += QStringLiteral(", - Delivery Date not valid");
    numeric(17, ", - Amount not a valid number");
    const QString job = RightJustifyKey10(field(8));
    const QString extra = FormatExtra(field(9));
    const QString costCode = RightJustifyKey12(field(10));
    const QString category = FormatCategory(field(11));
    const bool hasJob = !job.trimmed().isEmpty(), hasExtra = !extra.trimmed().isEmpty();
    const bool hasCostCode = !costCode.trimmed().isEmpty(), hasCategory = !category.trimmed().isEmpty();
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
    if (TaxInUse) {
        if (!field(12).isEmpty() && !HostTaxGroupRate(field(12)))
            reasons += QStringLiteral(", - Invalid Tax Group");
        numeric(13, ", - Invalid Tax amount");
    }
    numeric(14, ", - Units/Qty not a valid number");
    numeric(15, ", - Rate not a valid number");
    numeric(19, ", - Already Received not a valid number");
    numeric(20, ", - Already Invoiced not a valid number");
    if (!field(21).isEmpty()) {
        TtbTable& items = module_.Items;
        openIfClosed(items);
        if (!items.Locate(QStringLiteral("itemcode"), field(21), {}))
            reasons += QStringLiteral(", - Invalid item code");
    }
    return reasons;
}

namespace {

// A new order header inserted into orders and numbered by the order type's
// method, unless number is given.
QString newImportedOrderHeader(TtbTable& orders, const QString& number, int type)
{
    QString drawn = number;
    if (drawn.isEmpty()) {
        switch (orders::NumberingMethodOf(type)) {
        case orders::NumberingMethod::FromLocation:
            drawn = NextLocationOrderNumber(CtlDefaultLocation, true);
            break;
        case orders::NumberingMethod::FromUser:
            drawn = NextUserOrderNumber(true);
            break;
        case orders::NumberingMethod::JobSequence:
            drawn = NextOrderNumber(type == 4 ? 4 : 1, true);
            break;
        case orders::NumberingMethod::TypeSequence:
            drawn = NextOrderNumber(4, true);
            break;
        default:
            drawn = NextOrderNumber(1, true);
        }
    }
    if (drawn.isEmpty())
        drawn = NextOrderNumber(1, true);
    orders.Insert();
    setField(orders, "ponumber", drawn.left(12));
    setField(orders, "committed", false);
    setField(orders, "postatus", 1);
    setField(orders, "potype", QString::number(type));
    setField(orders, "stocklocation", CtlDefaultLocation);
    return drawn.left(12);
}

}

QStringList CsvOrderImport::Write()
{
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA);
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    const QDate today = QDate::currentDate();
    const auto dateOf = [this](const QString& text) { return ReadImportDate(text.trimmed(), dateFormat_); };
    QStringList written;
    QStringList drawn;
    const auto releaseClaims = [&drawn] {
        if (GFDM != nullptr)
            GFDM->UnlockDocuments(DocumentType::PurchaseOrder, drawn);
    };
    try {
        TransactionGuard transaction(module_.KQDATA);
        QString orderNumber, vendor;
        bool skipping = false;
        double value = 0, tax = 0;
        qint64 nextLine = 0, lineEnd = 0;
        const auto finishHeader = [&] {
            if (orderNumber.isEmpty())
                return;
            orders.Locate(QStringLiteral("ponumber"), orderNumber, {});
            orders.Edit();
            setField(orders, "poorigamount", value);
            setField(orders, "porevisedamt", value);
            if (TaxInUse)
                setField(orders, "taxtotal", tax);
            orders.Post();
        };
        for (qsizetype i = 0; i < accepted_.size(); ++i) {
            const QString& line = accepted_.at(i);
            const auto field = [&line](int n) { return CsvField(line, n); };
            if (field(1).trimmed() == QLatin1String("C")) {
                finishHeader();
                orderNumber.clear();
                value = tax = 0;
                const QString fileNumber = field(2).trimmed().left(12);
                skipping = FileNumbers && orderNumberTaken(fileNumber);
                if (skipping)
                    continue;
                // The group's line numbers in one store of the counter.
                qsizetype count = 0;
                for (qsizetype j = i + 1; j < accepted_.size() && !isHeader(accepted_.at(j)); ++j)
                    ++count;
                nextLine = ReservePOLineNumbers(module_, qint64(std::max<qsizetype>(count, 1)));
                lineEnd = nextLine + count;
                const int type = field(3).trimmed() == QLatin1String("1") ? 4 : 1;
                orderNumber = newImportedOrderHeader(orders, FileNumbers ? fileNumber : QString(), type);
                if (!FileNumbers)
                    drawn << orderNumber;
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
                if (const auto retainage = numberOf(field(7)))
                    setField(orders, "postdretention", *retainage);
                if (KQAPDM != nullptr && HostVendorExists(vendor)) {
                    setField(orders, "supname", HostVendorName(vendor).left(30));
                }
                if (!field(11).isEmpty()) {
                    setField(orders, "supadd1", field(11).left(30));
                    setField(orders, "supadd2", field(12).left(30));
                    setField(orders, "supadd3", field(13).left(30));
                    setField(orders, "supaddstate", field(14).left(4));
                    setField(orders, "supaddzip", field(15).left(10));
                } else if (KQAPDM != nullptr) {
                    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
                    openIfClosed(vendors);
                    if (vendors.Locate(QStringLiteral("VENDOR"), vendor, {})) {
                        const auto v = [&vendors](const char* name) { return fieldOf(vendors, name).AsString().trimmed(); };
                        setField(orders, "supadd1", v("VADDR1").left(30));
                        setField(orders, "supadd2", v("VADDR2").left(30));
                        setField(orders, "supadd3",
                            QString(v("VCITY") + u' ' + v("VSTATE") + u' ' + v("VZIP")).left(30));
                    }
                }
                setField(orders, "jobadd1", field(16).left(30));
                setField(orders, "jobadd2", field(17).left(30));
                setField(orders, "jobadd3", field(18).left(30));
                setField(orders, "jobstate", field(19).left(4));
                setField(orders, "jobzip", field(20).left(10));
                if (field(26).trimmed() > QLatin1String("0"))
                    if (const QDate delivery = dateOf(field(26)); delivery.isValid())
                        setField(orders, "deliverydate", delivery);
                if (TaxInUse)
                    setField(orders, "taxgroup", CtlDefaultTaxGroup);
                orders.Post();
                written << orderNumber;
                continue;
            }
            if (skipping || orderNumber.isEmpty())
                continue;
            if (BeforeLineWritten)
                BeforeLineWritten(int(i));
            if (nextLine >= lineEnd)
                throw Exception(QStringLiteral("The order line numbers of order ") + orderNumber
                    + QStringLiteral(" ran out."));
            lines.Append();
            setField(lines, "polineno", nextLine++);
            setField(lines, "ponumber", orderNumber);
            const QString description = field(4) + u' ' + field(7);
            setField(lines, "description", description);
            setField(lines, "shortdescription", description.left(29));
            if (!field(6).trimmed().isEmpty())
                if (const QDate delivery = dateOf(field(6)); delivery.isValid())
                    setField(lines, "deliverydate", delivery);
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
            const double quantity = numberOf(field(14)).value_or(0);
            const double rate = numberOf(field(15)).value_or(0);
            setField(lines, "origqtyordered", quantity);
            setField(lines, "revqtyordered", quantity);
            setField(lines, "unitrate", rate);
            setField(lines, "unitofmeasure", field(16).left(10));
            setField(lines, "conversionfactor", 1.0);
            setField(lines, "unitsinsum", quantity);
            setField(lines, "glaccount",
                DefaultGLAccount(job, extra, costCode, category, {}, {}, item, CtlDefaultLocation, vendor));
            const auto amount = numberOf(field(17));
            const double extended
                = amount && field(17).trimmed() > QLatin1String("0") ? *amount : quantity * rate;
            setField(lines, "origextendedvalue", extended);
            setField(lines, "revextendedvalue", extended);
            bool completed = false;
            if (const auto received = numberOf(field(19))) {
                setField(lines, "qtyrecd", *received);
                setField(lines, "unitsrecinsum", *received);
                completed = *received != 0 && *received == quantity;
            }
            if (const auto invoiced = numberOf(field(20))) {
                setField(lines, "valuereceived", *invoiced);
                completed = completed || extended == *invoiced;
            }
            setField(lines, "completed", completed);
            double lineTax = 0;
            if (TaxInUse) {
                QString group = field(12).trimmed().isEmpty() ? QString() : FormatTaxGroup(field(12));
                if (group.isEmpty()) {
                    if (!item.isEmpty())
                        module_.Items.Locate(QStringLiteral("itemcode"), item, {});
                    group = DefaultTaxGroup(job, extra, costCode, category, item, {}, vendor, CtlDefaultLocation);
                }
                setField(lines, "taxgroup", group);
                double taxRate = 0;
                if (!group.trimmed().isEmpty()) {
                    if (const auto given = numberOf(field(13)); given && *given != 0) {
                        lineTax = *given;
                        // A given tax on a line of no value has no rate.
                        taxRate = extended != 0 ? *given / extended : 0;
                    } else if (const auto groupRate = HostTaxGroupRate(group)) {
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
    } catch (...) {
        for (TtbTable* table : { &orders, &lines })
            if (table->Active())
                table->Cancel();
        releaseClaims();
        throw;
    }
    releaseClaims();
    return written;
}

void CsvOrderImport::MarkCompletedOrders(const QStringList& numbers)
{
    if (numbers.isEmpty())
        return;
    TtbTable orders(&module_.KQDATA), lines(&module_.KQDATA);
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    TransactionGuard transaction(module_.KQDATA);
    for (const QString& number : numbers) {
        if (!orders.Locate(QStringLiteral("ponumber"), number, {}))
            continue;
        bool allCompleted = true;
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

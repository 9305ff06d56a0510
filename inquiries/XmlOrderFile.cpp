#include "inquiries/XmlOrderFile.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QDir>
#include <QTextStream>
#include <QVariantList>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ImportFileFields.h"
#include "data/ImportedLines.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inquiries/ImportHostLookups.h"
#include "inquiries/ImportedOrderNumbers.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/xml/XmlDocument.h"

using fieldaccess::fieldOf;
using namespace Qt::StringLiterals;

namespace {

const QString kXmlRoot = QStringLiteral("QzExport");
const QString kXmlOrder = QStringLiteral("order");
const QString kXmlLine = QStringLiteral("orderdetail");

// The text of a field as the file carries it: dates in the short date
// format, numbers as the data layer writes them.
QString xmlText(const TField& field)
{
    const QVariant value = field.Value();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value.toDate().toString(FormatSettings::ShortDateFormat()) : QString();
    return field.AsString().trimmed();
}

void appendXmlValues(QDomDocument& document, QDomElement& parent, const TDataSet& table, const QStringList& fields,
    QChar prefix)
{
    for (const QString& name : fields) {
        QDomElement element = document.createElement(prefix + name);
        if (const TField* field = table.FindField(name); field != nullptr && !field->IsNull())
            element.appendChild(document.createTextNode(xmlText(*field)));
        parent.appendChild(element);
    }
}


bool xmlGiven(const QString& text) { return !text.trimmed().isEmpty(); }

// Digits with $ ( ) - among them, at least one digit.
bool xmlDigitsOnly(const QString& text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != u'$' && c != u'(' && c != u')' && c != u'-')
            return false;
    }
    return digit;
}

bool xmlRecordExists(TtbDatabase& database, const char* file, const char* field, const QString& value)
{
    TtbTable table(&database);
    OpenTableOn(table, file);
    return table.Locate(QLatin1String(field), value, loCaseInsensitive);
}

// The value of one element of an order without its first character, lower
// case; one name given twice keeps the last.
void collectXmlValue(XmlOrderImport::Values& values, const QDomElement& element)
{
    // An element of one text, as an export writes each, is that text; the
    // texts of any other are gathered.
    const QDomNode first = element.firstChild();
    values.insert(element.tagName().mid(1).toLower(),
        first.nodeType() == QDomNode::TextNode && first.nextSibling().isNull() ? first.toText().data()
                                                                               : element.text());
}

// Whether a text goes out of a save as it stands: printable ASCII with
// nothing the DOM escapes.
bool xmlPlainText(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'<' && c != u'>' && c != u'&';
    });
}

// Appends what a save at indent 0 writes for element, followed as it is by
// an element or nothing: each element on a line of its own, a text inside
// its element's line. Only for elements without attributes holding a plain
// text alone or elements alone; false for any other (out then holds part of
// it). Written directly, they cost a fraction of the DOM's save, which the
// record of every order pays.
bool appendPlainXml(QString& out, const QDomElement& element)
{
    if (element.hasAttributes())
        return false;
    const QString name = element.tagName();
    const QDomNode first = element.firstChild();
    out += u'<';
    out += name;
    if (first.isNull()) {
        out += u"/>\n";
        return true;
    }
    if (first.nodeType() == QDomNode::TextNode) {
        const QString text = first.toText().data();
        if (!first.nextSibling().isNull() || !xmlPlainText(text))
            return false;
        out += u'>';
        out += text;
    } else {
        out += u">\n";
        for (QDomNode child = first; !child.isNull(); child = child.nextSibling())
            if (!child.isElement() || !appendPlainXml(out, child.toElement()))
                return false;
    }
    out += u"</";
    out += name;
    out += u">\n";
    return true;
}

// The order elements among parent's descendants, in document order (an
// order's own children are not searched).
void collectXmlOrders(const QDomElement& parent, QList<QDomElement>& found)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == kXmlOrder)
            found << child;
        else
            collectXmlOrders(child, found);
    }
}

}

// The codes and numbers the import checks, with the fields they are stored
// in (the import keeps them, so they are outside the unnamed namespace).
struct XmlCode {
    const char* caption;
    const char* name; // of the element and of the field it is stored in
    bool lettersAndDigits = false; // stored reduced to letters and digits
    QString key = {}; // name, as an order's values are found by it
    QString label = {}; // caption, as a refusal names the code
};

// Codes with the fields of definition they are stored in.
using XmlCheckedCodes = std::vector<std::pair<XmlCode, ImportField>>;

// Numbers, by the name of their element, with the fields of definition
// they are stored in.
using XmlCheckedNumbers = std::vector<std::pair<QString, ImportField>>;

namespace {

XmlCheckedCodes xmlCheckedCodes(const char* definition, std::initializer_list<XmlCode> codes)
{
    XmlCheckedCodes checked;
    for (XmlCode code : codes) {
        code.key = QLatin1String(code.name);
        code.label = QLatin1String(code.caption);
        checked.emplace_back(code, ImportField(QLatin1String(definition), code.key));
    }
    return checked;
}

// Each pair an element and a field.
XmlCheckedNumbers xmlCheckedNumbers(
    const char* definition, std::initializer_list<std::pair<const char*, const char*>> numbers)
{
    XmlCheckedNumbers checked;
    for (const auto& [name, field] : numbers)
        checked.emplace_back(QLatin1String(name), ImportField(QLatin1String(definition), QLatin1String(field)));
    return checked;
}

// Why values are refused: the first of codes longer than its field; empty
// when none is. Such a code is looked up nowhere: cut, it would find
// another record.
QString xmlCodeTooLong(const XmlOrderImport::Values& values, const XmlCheckedCodes& codes)
{
    for (const auto& [code, field] : codes) {
        const QString given = values.value(code.key);
        const QString reason
            = field.CodeTooLong(code.label, code.lettersAndDigits ? LettersAndDigits(given) : given);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

// The quantity a line orders: its original quantity, else (a file that
// gives only that) its revised one; nothing when it gives neither as a number.
std::optional<double> xmlOrderedQuantity(const XmlOrderImport::Values& line)
{
    const QString original = line.value(QStringLiteral("origqtyordered"));
    return ReadImportNumber(xmlGiven(original) ? original : line.value(QStringLiteral("revqtyordered")));
}

// What a line is worth as the write stores it: its original value, else its
// quantity at its rate.
double xmlLineValue(const XmlOrderImport::Values& line)
{
    const auto value = [&line](const QString& name) { return line.value(name); };
    return value(u"origextendedvalue"_s).trimmed() > QLatin1String("0")
        ? ReadImportNumber(value(u"origextendedvalue"_s)).value_or(0)
        : xmlOrderedQuantity(line).value_or(0) * ReadImportNumber(value(u"unitrate"_s)).value_or(0);
}

XmlOrderImport::Values formatXmlLine(XmlOrderImport::Values line)
{
    // The line's codes in the host's key forms, as the checks and the write see them.
    line.insert(QStringLiteral("job"), RightJustifyKey10(line.value(QStringLiteral("job")).trimmed()));
    line.insert(QStringLiteral("extra"), FormatExtra(line.value(QStringLiteral("extra")).trimmed()));
    line.insert(QStringLiteral("costcode"), RightJustifyKey12(line.value(QStringLiteral("costcode")).trimmed()));
    line.insert(QStringLiteral("category"), FormatCategory(line.value(QStringLiteral("category")).trimmed()));
    return line;
}

}

QString XmlOrderText(const QDomElement& order)
{
    // A save ends the order's line unless a text follows it.
    const QDomNode next = order.nextSibling();
    QString text;
    if ((next.isNull() || next.isElement()) && appendPlainXml(text, order))
        return text;
    text.clear();
    QTextStream out(&text);
    order.save(out, 0);
    return text;
}

const QStringList& XmlOrderHeaderFields()
{
    static const QStringList fields = QStringLiteral(
        "ponumber requisitionno requestedby podate deliverydate supplier supname supadd1 supadd2 supadd3 "
        "supaddstate supaddzip supfaxno jobadd1 jobadd2 jobadd3 jobstate jobzip podesc job postatus "
        "poorigamount porevisedamt poreceivedamount retrule stocklocation lastvarno shipvia paymentterms fob "
        "pouser1 pouser2 pouser3 pouser4 taxtotal taxgroup supphone supemail revtaxtotal operator datestamp "
        "approvedby approvalID approvalsent pohnote blanketamt potype claimid")
                                          .split(u' ');
    return fields;
}

const QStringList& XmlOrderLineFields()
{
    static const QStringList fields = QStringLiteral(
        "ponumber poline origqtyordered revqtyordered qtyrecd unitofmeasure conversionfactor unitrate "
        "origextendedvalue revextendedvalue valuereceived retentioncode job extra costcode category glaccount "
        "equipment equipcostcode itemcode standardtextcode requisitionno deliverydate shortdescription taxgroup "
        "taxrate taxamount revtaxamount unitsinsum s1 s2 m1 m2 i1 location supplieritemcode description")
                                          .split(u' ');
    return fields;
}

void ExportOrdersXml(TtbDatabase& database, const QStringList& numbers, const QString& path)
{
    QDomDocument document;
    QDomElement root = document.createElement(kXmlRoot);
    document.appendChild(root);
    TtbTable headers(&database), lines(&database);
    OpenTableOn(headers, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    for (const QString& number : numbers) {
        if (!headers.FindKey({ number }))
            continue;
        QDomElement order = document.createElement(kXmlOrder);
        root.appendChild(order);
        appendXmlValues(document, order, headers, XmlOrderHeaderFields(), u'H');
        lines.SetRange({ number }, { number });
        for (lines.First(); !lines.Eof(); lines.Next()) {
            QDomElement line = document.createElement(kXmlLine);
            order.appendChild(line);
            appendXmlValues(document, line, lines, XmlOrderLineFields(), u'D');
        }
        lines.CancelRange();
    }
    try {
        xml::saveDocument(document, path);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("An Error occoured while writing to the Export file"));
    }
}

void RecalcImportedOrderTotals(TtbDatabase& database, const QStringList& numbers)
{
    if (numbers.isEmpty())
        return;
    TtbTable headers(&database), lines(&database);
    OpenTableOn(headers, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    TransactionGuard transaction(database);
    for (const QString& number : numbers) {
        if (!headers.FindKey({ number }))
            continue;
        double value = 0, tax = 0;
        lines.SetRange({ number }, { number });
        for (lines.First(); !lines.Eof(); lines.Next()) {
            value += fieldaccess::number(lines, "origextendedvalue");
            tax += fieldaccess::number(lines, "taxamount");
        }
        lines.CancelRange();
        headers.Edit();
        fieldOf(headers, "poorigamount").SetAsFloat(RoundCurrency(value));
        fieldOf(headers, "porevisedamt").SetAsFloat(RoundCurrency(value));
        if (TaxInUse())
            fieldOf(headers, "taxtotal").SetAsFloat(RoundCurrency(tax));
        headers.Post();
    }
    transaction.Commit();
}

// The fields an order's codes and numbers are checked against, found once
// for the import.
struct XmlOrderImport::CheckedFields {
    const XmlCheckedCodes orderNumber = xmlCheckedCodes("POHEADER", { { "PO Number", "ponumber" } });
    const XmlCheckedCodes headerCodes = xmlCheckedCodes("POHEADER",
        { { "Vendor", "supplier" }, { "Stock location", "stocklocation" }, { "Job", "job", true } });
    const XmlCheckedCodes lineCodes = xmlCheckedCodes("PODETAIL",
        { { "Item code", "itemcode" }, { "Location", "location" }, { "Job", "job", true }, { "Extra", "extra" },
            { "Cost code", "costcode", true }, { "Category", "category" }, { "Equipment", "equipment", true },
            { "Equipment cost code", "equipcostcode", true }, { "Unit", "unitofmeasure" },
            { "Requisition number", "requisitionno" } });
    const XmlCheckedNumbers headerNumbers = xmlCheckedNumbers("POHEADER",
        { { "retainage", "postdretention" }, { "pooriginalamount", "poorigamount" },
            { "porevisedamount", "porevisedamt" }, { "poreceivedamount", "poreceivedamount" },
            { "pouser3", "pouser3" }, { "pouser4", "pouser4" } });
    const XmlCheckedNumbers lineNumbers = xmlCheckedNumbers("PODETAIL",
        { { "origextendedvalue", "origextendedvalue" }, { "revextvalue", "revextendedvalue" },
            { "origqtyordered", "origqtyordered" }, { "revqtyordered", "revqtyordered" },
            { "unitrate", "unitrate" }, { "boughtout", "qtyrecd" }, { "valuereceived", "valuereceived" },
            { "conversionfactor", "conversionfactor" }, { "m1", "m1" }, { "m2", "m2" } });
    const ImportField orderValue { QStringLiteral("POHEADER"), QStringLiteral("poorigamount") };
    const ImportField lineValue { QStringLiteral("PODETAIL"), QStringLiteral("origextendedvalue") };
    const int shortDescription
        = ImportField(QStringLiteral("PODETAIL"), QStringLiteral("shortdescription")).Characters();
};

XmlOrderImport::XmlOrderImport(TQZDM& module)
    : module_(module)
    , lookups_(module)
    , fields_(std::make_unique<CheckedFields>())
    , dateFormat_(FormatSettings::ShortDateFormat())
{
}

bool XmlOrderImport::dateReads(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed <= QLatin1String("0") || ReadImportDateSwitching(trimmed, dateFormat_).isValid();
}

QDate XmlOrderImport::dateOf(const QString& text) const
{
    const QDate date = ReadImportDate(text.trimmed(), dateFormat_);
    return date.isValid() ? date : ReadImportDate(text.trimmed(), SwitchedDateSeparator(dateFormat_));
}

XmlOrderImport::~XmlOrderImport() = default;

void XmlOrderImport::Check(const QString& path)
{
    taken_.reset();
    file_ = std::make_unique<OpenedImportFile>(path,
        QStringLiteral("The file \"") + path
            + QStringLiteral("\"\nDoes not exist, please check the file name and try again"));
    document_ = xml::parseDocument(file_->Bytes(), path);
    path_ = path;
    taken_.emplace(module_.KQDATA, path);
    takenBefore_.clear();
    orders_.clear();
    fileNumbers_.clear();
    validOrders_ = failedOrders_ = 0;
    rejectList_.clear();
    // An order without a date is dated today: whether that reads is the
    // same for every such order of the run.
    todayReads_ = dateReads(QDate::currentDate().toString(dateFormat_));
    // Every order element under the root, in document order.
    QList<QDomElement> found;
    collectXmlOrders(document_.documentElement(), found);
    for (const QDomElement& element : std::as_const(found)) {
        Order order;
        order.element = element;
        order.text = XmlOrderText(element);
        // Written by a run that was ended before it rewrote the file.
        if (taken_->Taken(order.text)) {
            takenBefore_ << element;
            continue;
        }
        bool linesPass = true;
        // Why the order is refused, when a reason can be named.
        QString refusal;
        double orderValue = 0;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString name = child.tagName();
            if (name.startsWith(u'H')) {
                collectXmlValue(order.header, child);
            } else if (name.startsWith(u'o')) {
                Values line;
                for (QDomElement value = child.firstChildElement(); !value.isNull();
                     value = value.nextSiblingElement())
                    collectXmlValue(line, value);
                const QString tooLong = xmlCodeTooLong(line, fields_->lineCodes);
                if (refusal.isEmpty())
                    refusal = tooLong;
                line = formatXmlLine(line);
                linesPass = tooLong.isEmpty() && linePasses(line) && linesPass;
                orderValue += xmlLineValue(line);
                order.lines << line;
            }
        }
        // Lines that each fit may still add up past what the order's totals hold.
        if (linesPass && !fields_->orderValue.Fits(orderValue)) {
            linesPass = false;
            refusal = QStringLiteral("Order total too large");
        }
        // With the file's numbers, an order number the file gave before
        // rejects the second order (order numbers are keys without regard
        // to letter case).
        const QString fileNumber
            = order.header.value(QStringLiteral("ponumber")).trimmed().left(12).toUpper();
        const bool repeated = FileNumbers && !fileNumber.isEmpty() && fileNumbers_.contains(fileNumber);
        if (FileNumbers)
            fileNumbers_.insert(fileNumber);
        const QString numberTooLong
            = !repeated && FileNumbers ? xmlCodeTooLong(order.header, fields_->orderNumber) : QString();
        const QString headerTooLong = repeated || !numberTooLong.isEmpty()
            ? numberTooLong
            : xmlCodeTooLong(order.header, fields_->headerCodes);
        const bool headerPassed = !repeated && headerTooLong.isEmpty() && headerPasses(order.header);
        if (!headerTooLong.isEmpty())
            refusal = headerTooLong;
        order.rejected = !headerPassed || !linesPass;
        if (order.rejected)
            rejectList_ += QStringLiteral(", ") + order.header.value(QStringLiteral("ponumber"))
                + (repeated                           ? QStringLiteral("- Order number repeated in the file")
                        : !headerPassed && !linesPass ? QStringLiteral("- Header and Detail line error")
                        : !headerPassed               ? QStringLiteral("- Header error")
                                                      : QStringLiteral("- Detail line error"))
                + (repeated || refusal.isEmpty() ? QString() : QStringLiteral(" (") + refusal + QLatin1Char(')'));
        else
            ++validOrders_;
        orders_ << order;
    }
}

bool XmlOrderImport::headerPasses(const Values& header)
{
    const auto value = [&header](const QString& name) { return header.value(name); };
    if (FileNumbers
        && (value(u"ponumber"_s).trimmed().isEmpty()
            || ImportedOrderNumberTaken(module_.KQDATA, value(u"ponumber"_s).trimmed().left(12))))
        return false;
    if (!lookups_.VendorExists(FormatVendor(value(u"supplier"_s).trimmed())))
        return false;
    const QString orderDate = value(u"podate"_s).trimmed();
    if (!(orderDate.isEmpty() ? todayReads_ : dateReads(orderDate)))
        return false;
    if (!dateReads(value(u"deliverydate"_s)))
        return false;
    // Every number given must fit the header field it is stored in.
    for (const auto& [source, field] : fields_->headerNumbers)
        if (xmlGiven(value(source)) && !field.ReadNumber(value(source)))
            return false;
    return true;
}

bool XmlOrderImport::linePasses(const Values& line)
{
    const auto value = [&line](const QString& name) { return line.value(name); };
    // Every number given must fit the line field it is stored in, and so
    // must the values worked out of them.
    if (!dateReads(value(u"deliverydate"_s)))
        return false;
    for (const auto& [name, field] : fields_->lineNumbers)
        if (xmlGiven(value(name)) && !field.ReadNumber(value(name)))
            return false;
    const double rate = ReadImportNumber(value(u"unitrate"_s)).value_or(0);
    for (const QString& quantity : { u"origqtyordered"_s, u"revqtyordered"_s })
        if (!fields_->lineValue.Fits(ReadImportNumber(value(quantity)).value_or(0) * rate))
            return false;
    const QString job = value(u"job"_s), extra = value(u"extra"_s), costCode = value(u"costcode"_s);
    const bool hasJob = xmlGiven(job);
    if (KQJCDM != nullptr) {
        if (hasJob && KQJCDM->JobExists(job) != 1)
            return false;
        // Only an extra that begins with a lower-case letter is looked up.
        if (hasJob && extra > QLatin1String("a") && !LineHostCodeExists(QStringLiteral("extra"), extra, job))
            return false;
        if (xmlGiven(costCode)) {
            TtbTable& jobCodes = KQJCDM->costcodes;
            openIfClosed(jobCodes);
            const QString typed = FormatCostCode(costCode);
            if (!jobCodes.Locate(QStringLiteral("PJOB;PEXTRA;PHASE"), QVariantList { FormatJob(job), extra, typed },
                    loCaseInsensitive)
                && !LineHostCodeExists(QStringLiteral("costcode"), typed, job))
                return false;
        }
        if (xmlGiven(value(u"category"_s)) && !LineHostCodeExists(QStringLiteral("category"), value(u"category"_s), job))
            return false;
    }
    if (xmlGiven(value(u"itemcode"_s))) {
        TtbTable& items = module_.Items;
        openIfClosed(items);
        if (!items.Locate(QStringLiteral("itemcode"), value(u"itemcode"_s).trimmed(), {}))
            return false;
    }
    if (xmlGiven(value(u"location"_s)) && !xmlRecordExists(module_.KQDATA, "location", "location", value(u"location"_s).trimmed()))
        return false;
    if (xmlGiven(value(u"retentioncode"_s))
        && !xmlRecordExists(module_.KQDATA, "poretrule", "retrulecode", value(u"retentioncode"_s).trimmed()))
        return false;
    if (EQPresent && xmlGiven(value(u"equipment"_s))) {
        if (!LineHostCodeExists(QStringLiteral("equipment"), FormatEquipment(value(u"equipment"_s)), {}))
            return false;
        if (xmlGiven(value(u"equipcostcode"_s))
            && !LineHostCodeExists(QStringLiteral("equipcostcode"), FormatEquipCostCode(value(u"equipcostcode"_s)), {}))
            return false;
    }
    return true;
}

QStringList XmlOrderImport::Write()
{
    failedOrders_ = 0;
    failures_.clear();
    QStringList written;
    const OrderNumberingRun numbering;
    // The orders to write, and the lines they have from each on: a number
    // stored elsewhere since the check writes nothing.
    QList<int> toWrite;
    for (int o = 0; o < orders_.size(); ++o)
        if (!orders_[o].rejected
            && !(FileNumbers
                && ImportedOrderNumberTaken(
                    module_.KQDATA, orders_[o].header.value(QStringLiteral("ponumber")).trimmed().left(12))))
            toWrite << o;
    // An order written must leave the file: that it can is known before.
    // The rewrite needs room for the file less its written orders.
    if (!toWrite.isEmpty()) {
        if (const QString refusal = file_->ChangeRefusal(file_->Identity().size); !refusal.isEmpty())
            throw Exception(QStringLiteral("The import file %1 could not be rewritten after the import (%2), so "
                                           "nothing was imported.")
                                .arg(QDir::toNativeSeparators(path_), refusal));
        file_->RefuseIfChanged();
    }
    qint64 linesLeft = 0;
    for (const int o : std::as_const(toWrite))
        linesLeft += orders_[o].lines.size();
    lineIds_ = {};
    // Opened once for the run, not for each order's transaction: an open
    // reads ahead the file's first rows. A record another workstation holds
    // is waited for, as postings wait.
    TtbTable headers(&module_.KQDATA), lines(&module_.KQDATA);
    OpenGuardedTable(headers, "poheader", "ponumber", "order");
    OpenGuardedTable(lines, "podetail", "ponumber;polineno", "order line");
    lineFields_.clear();
    // Kept from one order's transaction to the next: a block of free
    // numbers is read once for many orders, not once for each; the claims
    // table is opened once, each draw reading it afresh. The file's own
    // numbers draw none.
    std::optional<OrderSequenceDraws> sequence;
    std::optional<TableScope> claims;
    if (!FileNumbers && !toWrite.isEmpty()) {
        sequence.emplace(true);
        claims.emplace(GFDM->UserLocks);
    }
    for (const int o : std::as_const(toWrite)) {
        Order& order = orders_[o];
        const QString fileNumber = order.header.value(QStringLiteral("ponumber")).trimmed().left(12);
        try {
            if (BeforeOrderWritten)
                BeforeOrderWritten(o);
            writeOrder(headers, lines, sequence ? &*sequence : nullptr, order, FileNumbers ? fileNumber : QString(),
                linesLeft);
            written << order.number;
            linesLeft -= order.lines.size();
        } catch (const std::exception& error) {
            linesLeft -= order.lines.size();
            ++failedOrders_;
            const auto* known = dynamic_cast<const Exception*>(&error);
            failures_ << order.header.value(QStringLiteral("ponumber")) + QStringLiteral(": ")
                    + (known != nullptr ? known->message() : QString::fromUtf8(error.what()));
        }
    }
    return written;
}

void XmlOrderImport::writeOrder(TtbTable& orders, TtbTable& lines, OrderSequenceDraws* sequence, Order& order,
    const QString& fileNumber, qint64 linesLeft)
{
    const Values& header = order.header;
    const auto value = [&header](const QString& name) { return header.value(name); };
    const auto trimmed = [&value](const QString& name) { return value(name).trimmed(); };
    const auto set = [&orders](const char* name, const QVariant& v) { fieldOf(orders, name).SetValue(v); };
    const auto setGiven = [&](const char* name, const QString& source, int length) {
        if (xmlGiven(value(source)))
            set(name, value(source).left(length));
    };
    ImportedOrderNumbers numbers(ImportedOrderNumbers::JobMethod::EmptyJob, sequence);
    const LineIds before = lineIds_;
    try {
        TransactionGuard transaction(module_.KQDATA);
        // The first order with lines reserves the ids of every line the run
        // writes, in its transaction; an order that fails leaves its ids to
        // the next one.
        const qint64 lineCount = order.lines.size();
        if (lineCount > 0 && lineIds_.end - lineIds_.next < lineCount) {
            lineIds_.next = ReservePOLineNumbers(module_, linesLeft);
            lineIds_.end = lineIds_.next + linesLeft;
        }
        const QString number = numbers.NewHeader(orders, fileNumber, 1);
        const QDate today = QDate::currentDate();
        const QString vendor = FormatVendor(trimmed(u"supplier"_s)).left(10);
        if (xmlGiven(value(u"podesc"_s)))
            set("podesc", value(u"podesc"_s));
        set("supplier", vendor);
        const QDate orderDate = trimmed(u"podate"_s).isEmpty() ? today : dateOf(value(u"podate"_s));
        set("podate", orderDate.isValid() ? orderDate : today);
        set("deliverydate", orderDate.isValid() ? orderDate : today);
        if (const auto retainage = ReadImportNumber(value(u"retainage"_s)))
            set("postdretention", *retainage);
        const QString status = trimmed(u"status"_s);
        set("postatus", !status.isEmpty() && status.at(0) >= u'1' && status.at(0) <= u'6' ? status.left(1).toInt() : 1);
        const QString city = xmlGiven(value(u"tocity"_s)) ? value(u"tocity"_s) : value(u"supadd3"_s);
        lookups_.PutVendor(orders, vendor, !xmlGiven(value(u"supadd1"_s)));
        if (xmlGiven(value(u"supadd1"_s))) {
            set("supadd1", trimmed(u"supadd1"_s).left(30));
            set("supadd2", trimmed(u"supadd2"_s).left(30));
            // The third line is the city: state and ZIP code have fields
            // of their own (below), as the order window keeps them.
            set("supadd3", city.trimmed().left(30));
        }
        const QString shipCity = xmlGiven(value(u"shiptocity"_s)) ? value(u"shiptocity"_s) : value(u"jobadd3"_s);
        set("jobadd1", trimmed(u"jobadd1"_s).left(30));
        set("jobadd2", trimmed(u"jobadd2"_s).left(30));
        set("jobadd3", shipCity.trimmed().left(30));
        if (trimmed(u"deliverydate"_s) > QLatin1String("0"))
            if (const QDate delivery = dateOf(value(u"deliverydate"_s)); delivery.isValid())
                set("deliverydate", delivery);
        if (TaxInUse())
            set("taxgroup",
                xmlGiven(value(u"taxgroup"_s)) && HostTaxGroupRate(value(u"taxgroup"_s)) ? FormatTaxGroup(value(u"taxgroup"_s))
                                                                                 : CtlDefaultTaxGroup);
        if (xmlGiven(value(u"job"_s)) && KQJCDM != nullptr) {
            const QString job = RightJustifyKey10(trimmed(u"job"_s));
            if (KQJCDM->JobExists(job) == 1)
                set("job", job.left(10));
        }
        if (xmlGiven(value(u"retrule"_s)) && xmlRecordExists(module_.KQDATA, "poretrule", "retrulecode", trimmed(u"retrule"_s)))
            set("retrule", trimmed(u"retrule"_s));
        if (xmlGiven(value(u"stocklocation"_s))
            && xmlRecordExists(module_.KQDATA, "location", "location", trimmed(u"stocklocation"_s)))
            set("stocklocation", trimmed(u"stocklocation"_s));
        if (xmlDigitsOnly(trimmed(u"lastvarno"_s)))
            set("lastvarno", trimmed(u"lastvarno"_s).remove(u'$').remove(u'(').remove(u')').toInt());
        for (const char* user : { "pouser3", "pouser4" })
            if (const auto amount = ReadImportNumber(value(QLatin1String(user))))
                set(user, *amount);
        if (trimmed(u"datestamp"_s) > QLatin1String("0"))
            if (const QDate stamp = dateOf(value(u"datestamp"_s)); stamp.isValid())
                set("datestamp", stamp);
        // Texts taken as given, cut to their fields.
        const struct {
            const char* field;
            const char* name;
            int length;
        } texts[] = { { "requisitionno", "requisitionno", 10 }, { "requestedby", "requestedby", 20 },
            { "shipvia", "shipvia", 20 }, { "paymentterms", "paymentterms", 6 }, { "fob", "fob", 20 },
            { "pouser1", "pouser1", 20 }, { "pouser2", "pouser2", 20 }, { "supphone", "supphone", 13 },
            { "supemail", "supemail", 100 }, { "operator", "operator", 10 }, { "approvedby", "approvedby", 10 },
            { "approvalID", "approvalid", 10 }, { "supaddstate", "supaddstate", 4 }, { "supaddzip", "supaddzip", 10 },
            { "jobstate", "jobstate", 4 }, { "jobzip", "jobzip", 10 } };
        for (const auto& t : texts)
            setGiven(t.field, QLatin1String(t.name), t.length);
        const QString location = fieldaccess::text(orders, "stocklocation");
        // A new order has had no change order and has received nothing:
        // its totals are its lines', whatever the file says the order it
        // came from was worth. The header waits for its lines, so that it
        // is stored once, with them.
        double total = 0, taxTotal = 0;
        for (const Values& line : std::as_const(order.lines)) {
            writeLine(lines, line, number, vendor, location, lineIds_.next++);
            total += lineField(lines, "origextendedvalue").AsFloat();
            taxTotal += lineField(lines, "taxamount").AsFloat();
        }
        set("poorigamount", RoundCurrency(total));
        set("porevisedamt", RoundCurrency(total));
        if (TaxInUse())
            set("taxtotal", RoundCurrency(taxTotal));
        orders.Post();
        // The record that the order was taken goes in with it.
        taken_->Record(number, { order.text });
        transaction.Commit();
        order.number = number;
    } catch (...) {
        for (TtbTable* table : { &orders, &lines })
            if (table->Active())
                table->Cancel();
        // A reservation of this transaction was rolled back with it.
        lineIds_ = before.end == lineIds_.end ? before : LineIds {};
        throw;
    }
    numbers.Settle();
    order.written = true;
}

TField& XmlOrderImport::lineField(const TtbTable& lines, const char* name)
{
    TField*& field = lineFields_[name];
    if (field == nullptr)
        field = &fieldOf(lines, name);
    return *field;
}

void XmlOrderImport::writeLine(TtbTable& lines,
    const Values& line, const QString& number, const QString& vendor, const QString& location, qint64 lineNo)
{
    const auto value = [&line](const QString& name) { return line.value(name); };
    const auto trimmed = [&value](const QString& name) { return value(name).trimmed(); };
    // A new order has had no change order: a line starts with its revised
    // quantity and value equal to what it orders. An exported line carries
    // the revised figures of the order it came from; they are that order's
    // history. A line giving the revised quantity alone orders that.
    const auto origQuantity = xmlOrderedQuantity(line);
    if (!origQuantity)
        throw Exception(QStringLiteral("An order line gives no quantity."));
    const auto set = [&](const char* name, const QVariant& v) { lineField(lines, name).SetValue(v); };
    const auto setGiven = [&](const char* name, const QString& source, int length) {
        if (xmlGiven(value(source)))
            set(name, trimmed(source).left(length));
    };
    try {
        lines.Append();
        set("polineno", lineNo);
        set("ponumber", number);
        const QString item = trimmed(u"itemcode"_s).left(20);
        if (!item.isEmpty())
            set("itemcode", item);
        const QString description = xmlGiven(value(u"scopeofwork"_s))
            ? value(u"description"_s) + u' ' + value(u"scopeofwork"_s)
            : value(u"description"_s);
        set("description", description);
        // Lists, receipts and invoices show the line by its short
        // description: the file's, else as much of the description as the
        // field holds.
        set("shortdescription",
            (xmlGiven(value(u"shortdescription"_s)) ? value(u"shortdescription"_s) : description)
                .left(fields_->shortDescription));
        if (trimmed(u"deliverydate"_s) > QLatin1String("0"))
            if (const QDate delivery = dateOf(value(u"deliverydate"_s)); delivery.isValid())
                set("deliverydate", delivery);
        const QString job = xmlGiven(value(u"job"_s)) ? FormatJob(value(u"job"_s)).left(10) : QString();
        const QString extra = value(u"extra"_s).left(10), category = value(u"category"_s).left(3);
        const QString costCode = xmlGiven(value(u"costcode"_s)) ? FormatCostCode(value(u"costcode"_s)).left(12) : QString();
        set("job", job);
        set("extra", extra);
        set("costcode", costCode);
        set("category", category);
        const double rate = ReadImportNumber(value(u"unitrate"_s)).value_or(0);
        const double ordered = *origQuantity;
        set("origqtyordered", ordered);
        set("revqtyordered", ordered);
        set("unitrate", rate);
        set("unitofmeasure", trimmed(u"unitofmeasure"_s));
        const QString account = xmlGiven(value(u"glaccount"_s)) ? FormatGLAccount(trimmed(u"glaccount"_s)) : QString();
        set("glaccount",
            !account.isEmpty() && GLPresent && LineHostCodeExists(QStringLiteral("glaccount"), account, {})
                ? account
                : lookups_.GLAccount(job, extra, costCode, category, {}, {}, vendor));
        const double original = xmlLineValue(line);
        set("origextendedvalue", original);
        set("revextendedvalue", original);
        // Nothing received yet, so nothing completed (as for the header).
        set("completed", false);
        if (TaxInUse()) {
            QString group = CtlDefaultTaxGroup;
            if (xmlGiven(value(u"taxgroup"_s)))
                group = lookups_.TaxRate(value(u"taxgroup"_s))
                    ? FormatTaxGroup(value(u"taxgroup"_s))
                    : lookups_.TaxGroup(job, extra, costCode, category, {}, vendor, location);
            set("taxgroup", group);
            double tax = 0, taxRate = 0;
            if (!group.trimmed().isEmpty())
                if (const auto groupRate = lookups_.TaxRate(group)) {
                    tax = RoundCurrency(original * *groupRate / 100);
                    taxRate = *groupRate;
                }
            set("taxamount", tax);
            set("revtaxamount", tax);
            set("taxrate", taxRate);
        }
        setGiven("supplieritemcode", u"supplieritemcode"_s, 15);
        setGiven("s1", u"s1"_s, 20);
        setGiven("s2", u"s2"_s, 20);
        // Each a field and the name its value is found by.
        for (const auto& [money, name] : { std::pair { "m1", u"m1"_s }, std::pair { "m2", u"m2"_s } })
            if (const auto amount = ReadImportNumber(value(name)))
                set(money, *amount);
        setGiven("retentioncode", u"retentioncode"_s, 6);
        for (const auto& [whole, name] : { std::pair { "i1", u"i1"_s }, std::pair { "i2", u"i2"_s } })
            if (const QString given = trimmed(name); xmlDigitsOnly(given))
                set(whole, QString(given).remove(u'$').remove(u'(').remove(u')').toInt());
        if (xmlGiven(value(u"location"_s)) && xmlRecordExists(module_.KQDATA, "location", "location", trimmed(u"location"_s)))
            set("location", trimmed(u"location"_s).left(10));
        if (EQPresent && xmlGiven(value(u"equipment"_s))) {
            const QString equipment = FormatEquipment(value(u"equipment"_s));
            if (LineHostCodeExists(QStringLiteral("equipment"), equipment, {}))
                set("equipment", equipment);
            const QString equipCostCode = FormatEquipCostCode(value(u"equipcostcode"_s));
            if (xmlGiven(value(u"equipcostcode"_s)) && LineHostCodeExists(QStringLiteral("equipcostcode"), equipCostCode, {}))
                set("equipcostcode", equipCostCode);
        }
        if (xmlGiven(value(u"standardtextcode"_s))
            && xmlRecordExists(module_.KQDATA, "arinvstd", "stdtextcode", trimmed(u"standardtextcode"_s)))
            set("standardtextcode", trimmed(u"standardtextcode"_s));
        // The name the export writes ("Drequisitionno").
        setGiven("requisitionno", u"requisitionno"_s, 10);
        const double factor = ReadImportNumber(value(u"conversionfactor"_s)).value_or(1);
        set("conversionfactor", factor);
        set("unitsinsum", ordered * factor);
        lines.Post();
    } catch (...) {
        if (lines.Active())
            lines.Cancel();
        throw;
    }
}

QString XmlOrderImport::RemoveWrittenOrders()
{
    bool any = !takenBefore_.isEmpty();
    for (QDomElement& element : takenBefore_)
        element.parentNode().removeChild(element);
    for (auto it = orders_.rbegin(); it != orders_.rend(); ++it)
        if (it->written) {
            it->element.parentNode().removeChild(it->element);
            any = true;
        }
    if (!any)
        return {};
    const QByteArray bytes = xml::serializeDocument(document_);
    QStringList kept;
    for (const Order& order : std::as_const(orders_))
        if (!order.written)
            kept << order.text;
    if (const QString note = file_->RewriteOrSaveBeside(bytes, QStringLiteral("orders"),
            kept.isEmpty() ? QString() : QStringLiteral("orders not imported"));
        !note.isEmpty()) {
        // They are beside the file now: a rerun of the file at the name
        // passes them over rather than keeping them twice.
        taken_->RecordKeptBeside(kept);
        return note;
    }
    taken_->Forget();
    return {};
}

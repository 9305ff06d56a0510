#include "hostexchange/CommitmentRecords.h"

#include "data/Money.h"
#include "hostexchange/ImportRecord.h"
#include "platform/db/DataSet.h"

namespace {

using namespace ImportForms;

const TField& recordField(const TDataSet& data, const char* name) { return data.FieldByName(QString::fromLatin1(name)); }
QString recordText(const TDataSet& data, const char* name) { return recordField(data, name).AsString(); }
QString firstOf(const TDataSet& data, const char* name, int count) { return recordText(data, name).left(count); }
double recordReal(const TDataSet& data, const char* name) { return recordField(data, name).AsFloat(); }
QDate recordDay(const TDataSet& data, const char* name)
{
    const TField& field = recordField(data, name);
    return field.IsNull() ? QDate() : field.AsDateTime().date();
}
QDateTime recordMoment(const TDataSet& data, const char* name)
{
    const TField& field = recordField(data, name);
    return field.IsNull() ? QDateTime() : field.AsDateTime();
}

QString orderSubject(const TDataSet& data) { return QStringLiteral("order %1").arg(recordText(data, "ponumber").trimmed()); }

// The subcontract details after field 28, in file order.
enum class Detail { Quoted, Date, Amount, Flag };
struct DetailField {
    const char* name;
    Detail kind;
};
constexpr DetailField kDetails[] = {
    { "snotfdt", Detail::Date }, { "sschsd", Detail::Date }, { "sactsd", Detail::Date },
    { "sschcd", Detail::Date }, { "sactcd", Detail::Date }, { "swcco", Detail::Quoted },
    { "swcpcy", Detail::Quoted }, { "swceffd", Detail::Date }, { "swcexpd", Detail::Date },
    { "swclim", Detail::Amount }, { "satco", Detail::Quoted }, { "satpcy", Detail::Quoted },
    { "sateffd", Detail::Date }, { "satexpd", Detail::Date }, { "satlim", Detail::Amount },
    { "sglco", Detail::Quoted }, { "sglpcy", Detail::Quoted }, { "sgleffd", Detail::Date },
    { "sglexpd", Detail::Date }, { "sgllim", Detail::Amount }, { "sumco", Detail::Quoted },
    { "sumpcy", Detail::Quoted }, { "sumeffd", Detail::Date }, { "sumexpd", Detail::Date },
    { "sumlim", Detail::Amount }, { "scvap", Detail::Quoted }, { "scissby", Detail::Quoted },
    { "scsgnby", Detail::Quoted }, { "scsgndt", Detail::Date }, { "svvapdt", Detail::Date },
    { "svvaprc", Detail::Flag }, { "svvap", Detail::Quoted }, { "svvapsb", Detail::Quoted },
    { "svvapsd", Detail::Date }, { "scissdt", Detail::Date }, { "sciss", Detail::Flag },
    { "ssgncdt", Detail::Date }, { "ssgncr", Detail::Flag }, { "sinscdt", Detail::Date },
    { "sinscr", Detail::Flag }, { "smsccl1", Detail::Flag }, { "smscdt1", Detail::Date },
    { "smsccl2", Detail::Flag }, { "smscdt2", Detail::Date }, { "smsccl3", Detail::Flag },
    { "smscdt3", Detail::Date }, { "smsccl4", Detail::Flag }, { "smscdt4", Detail::Date },
    { "sprbreq", Detail::Flag }, { "sprbddt", Detail::Date }, { "sprbrec", Detail::Flag },
    { "sprbamt", Detail::Amount }, { "sprbsur", Detail::Quoted }, { "sprbcnt", Detail::Quoted },
    { "sprbphn", Detail::Quoted }, { "spmbreq", Detail::Flag }, { "spmbddt", Detail::Date },
    { "spmbrec", Detail::Flag }, { "spmbamt", Detail::Amount }, { "spmbsur", Detail::Quoted },
    { "spmbcnt", Detail::Quoted }, { "spmbphn", Detail::Quoted },
};

void subcontractDetails(ImportRecord& record, const TDataSet& details, const CommitmentFileSettings& settings)
{
    for (int n = 11; n <= 28; ++n)
        record.empty();
    record.quoted(headerClean(recordText(details, "scope"), 380));
    for (const DetailField& field : kDetails) {
        switch (field.kind) {
        case Detail::Quoted:
            record.quoted(recordText(details, field.name));
            break;
        case Detail::Date:
            record.bare(recentDate(recordMoment(details, field.name), 1000, settings.now, settings.dateFormat));
            break;
        case Detail::Amount:
            record.bare(general8(recordReal(details, field.name)));
            break;
        case Detail::Flag:
            record.flag(recordField(details, field.name).AsBoolean());
            break;
        }
    }
}

QString lineDescription(const TDataSet& line, const CommitmentFileSettings& settings)
{
    const QString stored = recordText(line, "description");
    return lineClean(settings.plainText ? settings.plainText(stored) : stored);
}

bool lineKeepsUnits(const TDataSet& line, const CommitmentFileSettings& settings)
{
    if (recordText(line, "job").trimmed().isEmpty())
        return true;
    return settings.keepsUnits && settings.keepsUnits(recordText(line, "costcode"), recordText(line, "category"));
}

double retentionOf(const QString& code, const CommitmentFileSettings& settings)
{
    return settings.retention ? settings.retention(code) : 0;
}

}

namespace CommitmentRecords {

QString commitment(const TDataSet& header, const TDataSet* subcontract, const CommitmentFileSettings& settings)
{
    const bool subcontractOrder = recordText(header, "potype").trimmed() == QLatin1String("4");
    ImportRecord record(QStringLiteral("C"), orderSubject(header));
    record.bare(recordText(header, "ponumber"));
    record.integer(subcontractOrder ? 1 : 2);
    const QString description = recordText(header, "podesc");
    record.quoted(description.trimmed().isEmpty() ? firstOf(header, "requisitionno", 30)
                                                  : headerClean(description, 100).left(30));
    record.bare(recordText(header, "supplier"));
    record.bare(date(recordDay(header, "podate"), settings.dateFormat));
    const QString rule = recordText(header, "retrule");
    record.bare(rule.trimmed().isEmpty() ? QStringLiteral("0.00") : general8(retentionOf(rule, settings)));
    record.flag(settings.sendCommitted);
    record.bare(QStringLiteral("0"));
    record.bare(QStringLiteral("1"));
    if (!subcontractOrder) {
        record.quoted(firstOf(header, "supadd1", 30))
            .quoted(firstOf(header, "supadd2", 30))
            .quoted(firstOf(header, "supadd3", 15))
            .quoted(firstOf(header, "supaddstate", 4))
            .quoted(firstOf(header, "supaddzip", 10))
            .quoted(firstOf(header, "jobadd1", 30))
            .quoted(firstOf(header, "jobadd2", 30))
            .quoted(firstOf(header, "jobadd3", 15))
            .quoted(firstOf(header, "jobstate", 4))
            .quoted(firstOf(header, "jobzip", 10))
            .quoted(firstOf(header, "requestedby", 15))
            .quoted(firstOf(header, "paymentterms", 15))
            .quoted(firstOf(header, "shipvia", 15))
            .quoted(firstOf(header, "fob", 15))
            .quoted(firstOf(header, "shipvia", 15));
        record.bare(recentDate(recordMoment(header, "deliverydate"), 1200, settings.now, settings.dateFormat));
    } else if (subcontract != nullptr) {
        subcontractDetails(record, *subcontract, settings);
    }
    return record.line();
}

QString item(const TDataSet& line, const std::optional<QString>& orderType, CommitmentItemKind kind,
    const CommitmentFileSettings& settings)
{
    ImportRecord record(QStringLiteral("CI"), orderSubject(line));
    record.quoted(recordText(line, "ponumber"));
    record.integer(recordField(line, "poline").AsInteger());
    const QString description = lineDescription(line, settings);
    record.quoted(description.left(30));
    const QString code = recordText(line, "retentioncode");
    if (code.trimmed().isEmpty()) {
        record.empty();
    } else {
        const double percent = retentionOf(code, settings);
        record.bare(general8(percent == 100 ? 99.99 : percent));
    }
    const bool subcontractOrder = !orderType || orderType->trimmed() == QLatin1String("4");
    record.bare(subcontractOrder ? QString()
                                 : recentDate(recordMoment(line, "deliverydate"), 1000, settings.now, settings.dateFormat));
    record.quoted(settings.lineDescriptionToScope ? description.left(380) : QString());
    record.quoted(recordText(line, "job"))
        .quoted(recordText(line, "extra"))
        .quoted(recordText(line, "costcode"))
        .quoted(recordText(line, "category"))
        .quoted(recordText(line, "taxgroup"));
    const double tax = recordReal(line, "taxamount");
    if (kind == CommitmentItemKind::ChangeOrderNew) {
        record.empty().empty();
    } else {
        record.bare(number(tax));
        record.bare(lineKeepsUnits(line, settings) ? number(recordReal(line, "origqtyordered")) : QString());
    }
    record.bare(settings.useUnits ? fixed(recordReal(line, "unitrate"), 4) : QString());
    record.quoted(firstOf(line, "unitofmeasure", 6));
    if (kind != CommitmentItemKind::ChangeOrderNew) {
        const double amount = RoundCurrency(recordReal(line, "origextendedvalue") + tax);
        record.bare(kind == CommitmentItemKind::New ? fixed(amount, 2) : number(amount));
    }
    return record.line();
}

QString changeOrder(const TDataSet& changeOrder, const CommitmentFileSettings& settings)
{
    ImportRecord record(QStringLiteral("CCO"), orderSubject(changeOrder));
    record.quoted(recordText(changeOrder, "ponumber"));
    record.bare(recordText(changeOrder, "povarno"));
    record.quoted(firstOf(changeOrder, "vardesc", 30));
    record.bare(QStringLiteral("0"));
    record.bare(date(recordDay(changeOrder, "povardate"), settings.dateFormat));
    record.empty().empty();
    record.integer(settings.autoCommitCOs ? 5 : 1);
    record.quoted(firstOf(changeOrder, "requestedby", 15));
    return record.line();
}

QString changeOrderItem(const TDataSet& line, int orderLine)
{
    ImportRecord record(QStringLiteral("CCOI"), orderSubject(line));
    record.quoted(recordText(line, "ponumber"));
    record.bare(recordText(line, "povarno"));
    record.integer(orderLine);
    record.empty();
    record.bare(number(recordReal(line, "qtyordered")));
    record.bare(number(RoundCurrency(recordReal(line, "extendedvalue") + recordReal(line, "taxamount"))));
    return record.line();
}

}

#pragma once
// What the send tests share on the sample company: the README's order
// committed as order entry leaves it (ACME, a stock, a job, an equipment and
// an account line, 1316.00), records appended and read back, CONTROL fields
// set, and the stand-in's job cost importing the file.

#include <stdexcept>

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "data/UQZDM.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace sendfixture {

inline const QString kCredential = QStringLiteral("Tr0wel&Level");

inline void append(const char* table, const QVariantMap& values)
{
    TtbTable t(&QZDM->KQDATA);
    t.SetTableName(QString::fromLatin1(table));
    t.Open();
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

// The field of the first record whose keyField holds key (the first record
// when key is null); null when there is none.
inline QVariant value(const char* table, const char* keyField, const QVariant& key, const char* field)
{
    TtbTable t(&QZDM->KQDATA);
    t.SetTableName(QString::fromLatin1(table));
    t.Open();
    const bool found = key.isValid() ? t.Locate(QString::fromLatin1(keyField), key) : (t.First(), !t.IsEmpty());
    return found ? fieldaccess::fieldOf(t, field).Value() : QVariant();
}

// Sets field of the first record whose keyField holds key.
inline void setField(const char* table, const char* keyField, const QVariant& key, const char* field, const QVariant& value)
{
    TtbTable t(&QZDM->KQDATA);
    t.SetTableName(QString::fromLatin1(table));
    t.Open();
    if (!t.Locate(QString::fromLatin1(keyField), key))
        throw std::runtime_error("no such record");
    t.Edit();
    fieldaccess::fieldOf(t, field).SetValue(value);
    t.Post();
}

inline void setControl(const char* field, const QVariant& value)
{
    TtbTable control(&QZDM->KQDATA);
    control.SetTableName(QStringLiteral("control"));
    control.Open();
    control.Edit();
    fieldaccess::fieldOf(control, field).SetValue(value);
    control.Post();
}

// Appends the README's order as committed, its lines numbered from firstLineNo.
inline void appendReadmeOrder(const QString& order, int firstLineNo)
{
    append("poheader", { { "ponumber", order }, { "potype", "1" }, { "supplier", "ACME" },
        { "podesc", "Framing and site supplies" }, { "podate", QDate::currentDate() }, { "postatus", 2 },
        { "committed", true }, { "poorigamount", 1316.0 } });
    const QList<QVariantMap> lines {
        { { "itemcode", "ANCHOR-1/2" }, { "origqtyordered", 12.0 }, { "origextendedvalue", 342.0 } },
        { { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
            { "description", "2x6x10 SPF framing lumber" }, { "origqtyordered", 120.0 }, { "unitrate", 6.85 },
            { "origextendedvalue", 822.0 } },
        { { "equipment", "EXC-002" }, { "itemcode", "GREASE-EP2" }, { "origqtyordered", 2.0 },
            { "origextendedvalue", 2.0 } },
        { { "glaccount", "01-10-55000.00" }, { "description", "Safety signs and barricade tape" },
            { "origqtyordered", 1.0 }, { "origextendedvalue", 150.0 } },
    };
    for (int i = 0; i < lines.size(); ++i) {
        QVariantMap line = lines[i];
        line.insert("ponumber", order);
        line.insert("polineno", firstLineNo + i);
        line.insert("poline", i + 1);
        append("podetail", line);
    }
}

// The Qt date format of a host date style (1 to 6), as company opening sets it.
inline QString dateFormatOfStyle(int style)
{
    static const QStringList formats { "MM-dd-yyyy", "dd-MM-yyyy", "yyyy-MM-dd", "MM/dd/yyyy", "dd/MM/yyyy",
        "yyyy/MM/dd" };
    return style >= 1 && style <= 6 ? formats[style - 1] : QStringLiteral("MM/dd/yyyy");
}

// The stand-in's job cost importing JCCommit.TXT for user DEMO.
inline HostTaskResult importCommitments(const QString& companyFolder)
{
    return runHostTask(HostPrograms::program(HostModule::JobCost),
        { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"), kCredential }, companyFolder);
}

}

#pragma once
// The records of a live or history file as the move tests compare them:
// each record's fields by lower-case name.

#include <csignal>
#include <functional>
#include <vector>

#include <sys/wait.h>

#include <QMap>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "tests/support/TestSupport.h"

namespace historyrows {

using Record = QMap<QString, QVariant>;

// Every record of file whose field holds value, in key order.
inline std::vector<Record> recordsOf(const char* file, const char* field, const QVariant& value)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    std::vector<Record> records;
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.FieldByName(QLatin1String(field)).Value() != value)
            continue;
        Record record;
        for (int i = 0; i < table.FieldCount(); ++i)
            record.insert(table.Fields(i).FieldName().toLower(), table.Fields(i).Value());
        records.push_back(record);
    }
    return records;
}

// The history records hold the live ones' values, field by field (the
// history's fields are all the live records'), in the same order.
inline void expectHistoryHoldsLive(const std::vector<Record>& live, const std::vector<Record>& history)
{
    ASSERT_EQ(history.size(), live.size());
    ASSERT_FALSE(history.empty());
    for (std::size_t r = 0; r < history.size(); ++r)
        for (auto field = history[r].begin(); field != history[r].end(); ++field) {
            SCOPED_TRACE(field.key().toStdString());
            ASSERT_TRUE(live[r].contains(field.key()));
            EXPECT_EQ(field.value(), live[r].value(field.key()));
        }
}

// Runs move in a child process on the same company, killed for real
// (SIGKILL) just before its write number atWrite.
inline void killMoveAtWrite(int atWrite, const std::function<void()>& move)
{
    const int status = testsupport::statusOfKilledChild([&] {
        FaultInjection::CallAtWrite(atWrite, [] { raise(SIGKILL); });
        move();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

}

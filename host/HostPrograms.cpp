/*
 * Holds the one table of host programs that the lookups search, and takes a task command line
 * apart. Lookup results point into that static table, so callers need not copy or free them.
 * Parsing checks the shape of the command line only; whether a program offers the task is settled
 * later, in findTask.
 */
#include "host/HostPrograms.h"

#include <array>

#include "platform/core/Errors.h"

namespace HostPrograms {

namespace {

    const std::array<HostProgram, 3>& programs()
    {
        static const std::array<HostProgram, 3> all = {
            HostProgram { HostModule::JobCost, QStringLiteral("JC"), QStringLiteral("kqjc"),
                QStringLiteral("Job Cost") },
            HostProgram { HostModule::AccountsPayable, QStringLiteral("AP"), QStringLiteral("kqap"),
                QStringLiteral("Accounts Payable") },
            HostProgram { HostModule::Equipment, QStringLiteral("EQ"), QStringLiteral("kqeq"),
                QStringLiteral("Equipment") },
        };
        return all;
    }

}

const HostProgram& program(HostModule module)
{
    for (const HostProgram& p : programs())
        if (p.module == module)
            return p;
    // Reached when a HostModule value has no row in programs(), so a new module needs its row
    // there.
    throw std::logic_error("unknown host module");
}

const HostProgram* byFileName(const QString& fileName)
{
    for (const HostProgram& p : programs())
        if (p.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const HostProgram* byCode(const QString& code)
{
    for (const HostProgram& p : programs())
        if (p.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const QStringList& fileNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const HostProgram& p : programs())
            list << p.fileName;
        return list;
    }();
    return names;
}

}

HostTaskArguments HostTaskArguments::parse(const QStringList& arguments)
{
    QStringList rest = arguments;
    // " mti 7045 " in one argument: only this leading part is ever split.
    if (!rest.isEmpty() && rest.first().trimmed().contains(u' ')) {
        // The three arguments " mti 7045 ", user and credential become four. Prepending from the
        // last word backwards keeps the words in order.
        const QStringList head = rest.takeFirst().split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = head.size() - 1; i >= 0; --i)
            rest.prepend(head[i]);
    }
    // The size test comes first because the indexes here and below depend on it. An empty user id
    // or credential still counts as present.
    if (rest.size() < 4 || rest[0].trimmed().compare(QLatin1String("mti"), Qt::CaseInsensitive) != 0
        || rest[1].trimmed().isEmpty())
        throw Exception(
            QStringLiteral("Usage: <program> mti <task> <user id> <credential> [<task arguments>]"));
    HostTaskArguments parsed;
    parsed.task = rest[1].trimmed();
    parsed.userId = rest[2].trimmed();
    // Kept exactly as given, blanks included, unlike the trimmed task and user id.
    parsed.credential = rest[3];
    parsed.taskArguments = rest.mid(4);
    return parsed;
}

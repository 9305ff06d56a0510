/*
 * Keeps the registry of report designs in the rmenu table, the recent reports in the registry
 * store, and the report data sources in the control record. Each operation on rmenu opens a table
 * object of its own, reads or changes rows through the shared helpers, and closes it on return.
 * Design files enter the table through UpdateReportMenuRows, which takes caption and group from
 * the design itself, while the editing functions store, delete and rearrange single rows. Titles
 * and file names are compared without regard to case, group names exactly.
 */
#include "shell/ReportRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/report/Design.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"

namespace reportregistry {

namespace {

    const QString recentReportsKey = QStringLiteral("\\software\\quorvel\\recentReports\\");

    // A view of RMENU of its own, so that no caller's filter or position changes.
    class MenuTable final {
    public:
        // Opens the table at once, so a MenuTable that exists is ready to use; a failure to open
        // surfaces here.
        explicit MenuTable(TtbDatabase& workstation)
            : table_(&workstation)
        {
            table_.SetTableName(QStringLiteral("rmenu"));
            table_.Open();
        }
        TtbTable* operator->() { return &table_; }
        TtbTable& operator*() { return table_; }

    private:
        TtbTable table_;
    };

    ReportMenuRow currentRow(TtbTable& rmenu)
    {
        return { rmenu.FieldByName(QStringLiteral("rname")).AsString(),
            rmenu.FieldByName(QStringLiteral("rdesc")).AsString(),
            rmenu.FieldByName(QStringLiteral("menugroup")).AsString(),
            static_cast<int>(rmenu.FieldByName(QStringLiteral("rtype")).AsInteger()),
            rmenu.FieldByName(QStringLiteral("rkey")).AsLargeInt() };
    }

    // Leaves rkey alone, so an edited row keeps its identity and the key in an appended row is
    // ignored.
    void setRow(TtbTable& rmenu, const ReportMenuRow& row)
    {
        rmenu.FieldByName(QStringLiteral("rname")).SetAsString(row.fileName);
        rmenu.FieldByName(QStringLiteral("rdesc")).SetAsString(row.title);
        rmenu.FieldByName(QStringLiteral("menugroup")).SetAsString(row.group);
        rmenu.FieldByName(QStringLiteral("rtype")).SetAsInteger(row.type);
    }

    void appendRow(TtbTable& rmenu, const ReportMenuRow& row)
    {
        rmenu.Append();
        setRow(rmenu, row);
        rmenu.Post();
    }

    // Moves to the row or throws, so callers can edit or delete straight afterwards without
    // touching a wrong record.
    void locateKey(TtbTable& rmenu, qint64 key)
    {
        if (!rmenu.Locate(QStringLiteral("rkey"), key))
            throw Exception(QStringLiteral("The report entry was removed by another user."));
    }

    bool registered(const std::vector<ReportMenuRow>& rows, const QString& fileName)
    {
        return std::any_of(rows.begin(), rows.end(), [&fileName](const ReportMenuRow& row) {
            return row.fileName.compare(fileName, Qt::CaseInsensitive) == 0;
        });
    }

    // Reads through the filter in force, which is how ReportMenuRows gets the rows of one type.
    // The table is left at its end.
    std::vector<ReportMenuRow> allRows(TtbTable& rmenu)
    {
        std::vector<ReportMenuRow> rows;
        for (rmenu.First(); !rmenu.Eof(); rmenu.Next())
            rows.push_back(currentRow(rmenu));
        return rows;
    }

}

std::vector<ReportMenuRow> ReportMenuRows(TtbDatabase& workstation, int type)
{
    MenuTable rmenu(workstation);
    rmenu->SetFilter(QStringLiteral("RType = ") + QString::number(type));
    rmenu->SetFiltered(true);
    return allRows(*rmenu);
}

// Groups appear in the order of their first row, and rows need not be adjacent: groups A, B, A
// give A with two entries and B with one.
std::vector<ReportMenuGroup> ReportMenuGroups(TtbDatabase& workstation, int type)
{
    std::vector<ReportMenuGroup> groups;
    for (ReportMenuRow& row : ReportMenuRows(workstation, type)) {
        auto group = std::find_if(groups.begin(), groups.end(),
            [&row](const ReportMenuGroup& g) { return g.caption == row.group; });
        // insert may move the vector's storage, so the iterator it returns replaces the old one.
        // The caption is copied here, before the row is moved away below.
        if (group == groups.end())
            group = groups.insert(groups.end(), ReportMenuGroup { row.group, {} });
        group->entries.push_back(std::move(row));
    }
    return groups;
}

bool ReportMenuEmpty(TtbDatabase& workstation)
{
    MenuTable rmenu(workstation);
    return rmenu->IsEmpty();
}

// Searches both report types without a filter; when two rows share a title, the first in table
// order wins.
std::optional<QString> ReportFileOfTitle(TtbDatabase& workstation, const QString& title)
{
    MenuTable rmenu(workstation);
    for (const ReportMenuRow& row : allRows(*rmenu)) {
        if (row.title.compare(title, Qt::CaseInsensitive) == 0)
            return row.fileName;
    }
    return std::nullopt;
}

// Judges the trimmed name and refuses anything that could lead out of the report folder. "PO1.crs"
// passes; "sub/PO1.crs" and "C:PO1.crs" do not, and two dots in a row are refused even inside a
// name.
bool IsPlainDesignName(const QString& fileName)
{
    const QString name = fileName.trimmed();
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && name != QLatin1String(".")
        && !name.contains(QLatin1String(".."));
}

QString PlainDesignNameRefusal(const QString& fileName)
{
    return QStringLiteral("The file name \"") + fileName
        + QStringLiteral("\" must be the name of a design in the report folder, without a folder.");
}

QString ReportDesignPath(const QString& reportFolder, const QString& fileName)
{
    if (!IsPlainDesignName(fileName))
        throw Exception(PlainDesignNameRefusal(fileName));
    // Trimmed again, so that the path uses the same name the check accepted.
    return QDir(reportFolder).filePath(fileName.trimmed());
}

QStringList WithRecentReport(QStringList list, const QString& title)
{
    // Escaping makes characters such as "(" in a title literal, and anchoring demands the whole
    // title. With the list A, B, C, the title "c" gives c, A, B: the entry moves to the front in
    // its new spelling.
    const qsizetype present = list.indexOf(
        QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(title)),
            QRegularExpression::CaseInsensitiveOption));
    if (present >= 0)
        list.removeAt(present);
    list.prepend(title);
    return list.mid(0, recentReportLimit);
}

// The titles are stored as value names, so the list has the order in which the registry returns
// those names. The key is created if absent, which gives an empty list.
QStringList ReadRecentReports(const QString& modeKey)
{
    TRegistry registry;
    if (!registry.OpenKey(recentReportsKey + modeKey, true))
        return {};
    return registry.GetValueNames();
}

void WriteRecentReports(const QString& modeKey, const QStringList& list)
{
    TRegistry registry;
    // Deleting the key first removes titles that have dropped off the list and lets the rest be
    // written anew, newest first.
    registry.DeleteKey(recentReportsKey + modeKey);
    registry.OpenKey(recentReportsKey + modeKey, true);
    for (const QString& title : list.mid(0, recentReportLimit))
        registry.WriteString(title, QString());
}

// The extension may be in either case but the prefix must be in capitals: "POlist.CRS" is taken,
// "polist.crs" is not.
QStringList ReportDesignFiles(const QString& reportFolder)
{
    QStringList files;
    for (const QFileInfo& file : QDir(reportFolder).entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(".crs"), Qt::CaseInsensitive)
            && (name.startsWith(QLatin1String("PO")) || name.startsWith(QLatin1String("IV"))))
            files << name;
    }
    return files;
}

// Adds designs that have no row yet and leaves existing rows untouched, so it can be run
// repeatedly. One bad design does not stop the others. The result is incomplete when the folder
// holds no designs or when one lacks a title or keywords.
ReportMenuUpdate UpdateReportMenuRows(
    TtbDatabase& workstation, const QString& reportFolder, const std::function<void()>& progress)
{
    ReportMenuUpdate result;
    const QStringList files = ReportDesignFiles(reportFolder);
    result.incomplete = files.isEmpty();
    MenuTable rmenu(workstation);
    const std::vector<ReportMenuRow> rows = allRows(*rmenu);
    for (const QString& file : files) {
        // Called before any of the skips below, so the count of calls equals the count of files.
        if (progress)
            progress();
        if (registered(rows, file))
            continue;
        report::Design design;
        try {
            design = report::loadDesign(QDir(reportFolder).filePath(file));
        } catch (const Exception&) {
            continue; // a design that cannot be read is left unregistered
        }
        // The title becomes the menu caption and the keywords become the group; without either the
        // report has no place in a menu.
        if (design.title.trimmed().isEmpty() || design.keywords.trimmed().isEmpty()) {
            result.incomplete = true;
            continue;
        }
        // The first letter is enough, because ReportDesignFiles lets through only names starting
        // with "PO" or "IV".
        const int type = file.startsWith(QLatin1Char('P')) ? purchasingReports : inventoryReports;
        try {
            appendRow(*rmenu, { file, design.title, design.keywords, type });
            ++result.added;
        } catch (const Exception&) {
            // A failed post can leave the table in the middle of an insert; cancelling returns it
            // to browsing so the next design can be appended.
            if (rmenu->State() != TDataSetState::dsBrowse)
                rmenu->Cancel();
        }
    }
    return result;
}

// Replaces all rows of one type by the given list in its order. Commit comes last, so an exception
// while deleting or appending means it is never reached. The rows are appended as new ones, so
// keys read earlier must not be relied on afterwards.
void ArrangeReportMenu(TtbDatabase& workstation, int type, const std::vector<ReportMenuRow>& ordered)
{
    TransactionGuard transaction(workstation);
    MenuTable rmenu(workstation);
    rmenu->SetFilter(QStringLiteral("RType = ") + QString::number(type));
    rmenu->SetFiltered(true);
    // The filter confines the deletion to this type. Each deletion shrinks the filtered set, so
    // the loop returns to its first row until none is left.
    while (!rmenu->IsEmpty()) {
        rmenu->First();
        rmenu->Delete();
    }
    for (ReportMenuRow row : ordered) {
        row.type = type;
        appendRow(*rmenu, row);
    }
    transaction.Commit();
}

QStringList MenuGroupsOf(const std::vector<ReportMenuRow>& rows)
{
    QStringList groups;
    for (const ReportMenuRow& row : rows) {
        if (!groups.contains(row.group))
            groups << row.group;
    }
    return groups;
}

// Returns an empty text when the row may be stored. Blank fields are tested first, so a missing
// file name gets the message about blanks and not the one about folders.
QString ReportRowRefusal(const ReportMenuRow& row)
{
    if (row.title.trimmed().isEmpty() || row.group.trimmed().isEmpty() || row.fileName.trimmed().isEmpty())
        return QStringLiteral("Report details can not be blank !");
    if (!IsPlainDesignName(row.fileName))
        return PlainDesignNameRefusal(row.fileName);
    return {};
}

void StoreReportMenuRow(TtbDatabase& workstation, const ReportMenuRow& row)
{
    const QString refusal = ReportRowRefusal(row);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    MenuTable rmenu(workstation);
    // Key 0 marks a row not stored yet and leads to an append; another key must still exist, or
    // locateKey throws before anything is changed.
    if (row.key == 0) {
        appendRow(*rmenu, row);
        return;
    }
    locateKey(*rmenu, row.key);
    rmenu->Edit();
    setRow(*rmenu, row);
    rmenu->Post();
}

void DeleteReportMenuRow(TtbDatabase& workstation, qint64 key)
{
    MenuTable rmenu(workstation);
    locateKey(*rmenu, key);
    rmenu->Delete();
}

// Each section name is taken as a data source and kept when its Driver value ends with one of the
// given endings. A driver "/usr/lib/libabc.so" matches the ending "ABC.so". A source found in two
// files is listed once, at its first place.
QStringList OdbcDataSources(const QStringList& iniFiles, const QStringList& driverEndings)
{
    QStringList sources;
    for (const QString& file : iniFiles) {
        if (!QFileInfo::exists(file))
            continue;
        const TIniFile ini(file);
        for (const QString& section : ini.ReadSections()) {
            const QString driver = ini.ReadString(section, QStringLiteral("Driver"), QString()).trimmed();
            const bool matches = std::any_of(driverEndings.begin(), driverEndings.end(),
                [&driver](const QString& ending) { return driver.endsWith(ending, Qt::CaseInsensitive); });
            if (matches && !sources.contains(section))
                sources << section;
        }
    }
    return sources;
}

// The system file comes first, then the user's. ODBCSYSINI is treated as a folder and ODBCINI as a
// complete file path: "/opt/db" in the former gives "/opt/db/odbc.ini".
QStringList OdbcIniFiles()
{
    const QString systemFolder = qEnvironmentVariable("ODBCSYSINI");
    const QString user = qEnvironmentVariable("ODBCINI");
    return { systemFolder.isEmpty() ? QStringLiteral("/etc/odbc.ini")
                                    : QDir(systemFolder).filePath(QStringLiteral("odbc.ini")),
        user.isEmpty() ? QDir::home().filePath(QStringLiteral(".odbc.ini")) : user };
}

// The values fill ReportSources by position, so their order must match its fields.
// StoreReportSources shows the pairing: reportslocation holds accountDsn, not a folder.
ReportSources ReadReportSources(TQZDM& data)
{
    const TableScope scope(data.Control);
    data.Control.First();
    return { data.Control.FieldByName(QStringLiteral("reportslocation")).AsString(),
        data.Control.FieldByName(QStringLiteral("rxdsn")).AsString(),
        data.Control.FieldByName(QStringLiteral("rxdefaultloc")).AsString() };
}

void StoreReportSources(TQZDM& data, const ReportSources& sources)
{
    {
        const TableScope scope(data.Control);
        data.Control.First();
        data.Control.Edit();
        data.Control.FieldByName(QStringLiteral("reportslocation")).SetAsString(sources.accountDsn);
        data.Control.FieldByName(QStringLiteral("rxdsn")).SetAsString(sources.estimateDsn);
        data.Control.FieldByName(QStringLiteral("rxdefaultloc")).SetAsString(sources.estimateFolder);
        data.Control.Post();
    }
    // Reloads the settings from the stored record, after the inner block has ended the table
    // scope.
    data.LoadControlSettings();
}

}

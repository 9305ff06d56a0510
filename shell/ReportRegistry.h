#pragma once
// The report designs users run from the Reports menus, as registered in the
// workstation table RMENU: one row per design file of the report folder with
// its menu title (rdesc), menu group and application (rtype 1 purchasing,
// 2 inventory). Also the recently run reports of each view (registry of the
// current user) and the registration of unregistered designs by their
// summary (title, keywords).

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class TQZDM;
class TtbDatabase;

namespace reportregistry {

constexpr int purchasingReports = 1;
constexpr int inventoryReports = 2;
// The most titles the recent-reports list keeps.
constexpr int recentReportLimit = 11;

struct ReportMenuRow {
    QString fileName; // rname: a design file name without folder
    QString title; // rdesc
    QString group; // menugroup
    int type = purchasingReports; // rtype
    qint64 key = 0; // rkey; 0 for a row not stored yet
};

struct ReportMenuGroup {
    QString caption;
    std::vector<ReportMenuRow> entries; // in key order
};

// The rows of one application in key order.
std::vector<ReportMenuRow> ReportMenuRows(TtbDatabase& workstation, int type);
// The rows of one application as menu groups: a group per distinct menu
// group in order of first appearance, its entries in key order.
std::vector<ReportMenuGroup> ReportMenuGroups(TtbDatabase& workstation, int type);
// Whether RMENU holds no row at all.
bool ReportMenuEmpty(TtbDatabase& workstation);
// The design file of the row titled title (letter case ignored).
std::optional<QString> ReportFileOfTitle(TtbDatabase& workstation, const QString& title);

// Designs are file names of the report folder: a name with a folder part or
// "..", or an empty one, is refused.
bool IsPlainDesignName(const QString& fileName);
// "The file name ... must be the name of a design in the report folder ..."
QString PlainDesignNameRefusal(const QString& fileName);
// reportFolder + fileName; throws Exception (PlainDesignNameRefusal) when
// fileName is not a plain design name.
QString ReportDesignPath(const QString& reportFolder, const QString& fileName);

// list with title at its front (moved there when present, letter case
// ignored), cut to recentReportLimit titles.
QStringList WithRecentReport(QStringList list, const QString& title);
// The titles stored for a view ("orders", "Inventory"), most recent first.
QStringList ReadRecentReports(const QString& modeKey);
// Replaces the view's stored titles by the first recentReportLimit of list.
void WriteRecentReports(const QString& modeKey, const QStringList& list);

struct ReportMenuUpdate {
    int added = 0;
    // No design found, or a design without title or keywords.
    bool incomplete = false;
};
// The design files of the folder the update considers: extension ".crs"
// (any case), name beginning with "PO" or "IV" (upper case), sorted by name.
QStringList ReportDesignFiles(const QString& reportFolder);
// Registers every design file of reportFolder that RMENU does not name yet
// (letter case ignored): title as rdesc, keywords as menugroup, rtype 1 for
// names beginning with "P", else 2. A design that cannot be read or posted
// is skipped. progress is called once per file.
ReportMenuUpdate UpdateReportMenuRows(
    TtbDatabase& workstation, const QString& reportFolder, const std::function<void()>& progress = {});

// The distinct menu groups of rows, in order of first appearance.
QStringList MenuGroupsOf(const std::vector<ReportMenuRow>& rows);
// Why a row may not be stored: "Report details can not be blank !" when a
// title, group or file name is empty, the refusal of a name with a folder;
// empty when it may.
QString ReportRowRefusal(const ReportMenuRow& row);
// Stores a new row (its key is given by the table) or changes the row of
// row.key, after ReportRowRefusal (thrown as Exception when not empty).
void StoreReportMenuRow(TtbDatabase& workstation, const ReportMenuRow& row);
void DeleteReportMenuRow(TtbDatabase& workstation, qint64 key);

// Replaces the rows of one application by ordered, in that order, in one
// transaction of the workstation store: a failure leaves the rows as they
// were.
void ArrangeReportMenu(TtbDatabase& workstation, int type, const std::vector<ReportMenuRow>& ordered);

// The ODBC data sources of the given ini files (the machine's, then the
// user's) whose "Driver" ends with one of driverEndings (letter case
// ignored), each name once.
QStringList OdbcDataSources(const QStringList& iniFiles, const QStringList& driverEndings);
// The machine's and the user's ODBC ini files: $ODBCSYSINI/odbc.ini or
// /etc/odbc.ini, then $ODBCINI or ~/.odbc.ini.
QStringList OdbcIniFiles();

// The data sources and the estimate folder the designs read (CONTROL
// reportslocation, rxdsn, rxdefaultloc).
struct ReportSources {
    QString accountDsn;
    QString estimateDsn;
    QString estimateFolder;
};
ReportSources ReadReportSources(TQZDM& data);
// Stores them and loads the control settings again.
void StoreReportSources(TQZDM& data, const ReportSources& sources);

}

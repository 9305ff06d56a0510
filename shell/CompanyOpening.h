#pragma once
// What opening the company data does besides the central data module: the
// bridge to the host suite is made anew from the folder and user settings,
// missing host ledgers are reported, the main window's commands follow the
// host modules that are installed and the host's word for change orders, and
// the report module gets the settings it prints with.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class QObject;
class TKQ;
class TQZDM;

// The vendor application identifier this installation registered with the
// host (machine-wide registry, Software\Korrindale\Vendors, value "Quorvel");
// empty when it is not registered. A secret: never shown or logged.
QString VendorApplicationId();

// Creates the host bridge from the program-wide settings (DataRoot,
// CompanyFolder, HostUserID, UserID, UserCredential) with the host core
// library of the host system folder and a new vendor session. The host's own
// start-up messages are shown as error boxes; where the host cannot be used
// requestEnd is called. Throws Exception when the host core library cannot be
// loaded.
std::unique_ptr<TKQ> CreateHostBridge(const std::function<void()>& requestEnd);

// The error messages for the host ledgers the bridge found missing (AP, then
// GL); empty when both exist.
QStringList MissingLedgerMessages(bool apLedgerMissing, bool glLedgerMissing);

// The host modules whose absence hides commands of the main window.
struct HostModules {
    bool billing = true;
    bool jobCost = true;
    bool equipment = true;
    bool serviceManagement = true;
};

// The modules as the host bridge found them.
HostModules InstalledHostModules();

// The commands (by object name, letter case ignored) that go with each absent
// module; only commands that exist in window are touched.
QStringList AbsentModuleCommands(const HostModules& modules);

// Hides window's commands of the host modules that are not installed.
void HideAbsentModuleItems(QObject& window, const HostModules& modules);

// "Enter " + term with its first letter upper-cased + "s", the caption of the
// change-order command po2 when the host names change orders; an empty term
// leaves the caption alone.
void ApplyChangeOrderTerm(QObject& window, const QString& term);

// Opens what the order imports of the import-only mode look codes up in: the
// host's jobs, extras, standard categories, vendors, GL accounts, standard
// cost codes, categories and cost codes when the host has job cost, the items
// of data, and the host's tax groups when the host uses tax. Throws
// EDatabaseError when a table cannot be opened.
void OpenImportLookups(TQZDM& data);

// Opens the standard texts, locations, authorisations and retentions of data,
// which an order import reads. Throws EDatabaseError when one cannot be opened.
void OpenOrderImportTables(TQZDM& data);

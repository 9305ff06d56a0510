#pragma once
// A host installation: the host system folder and shared folder, registered in
// the machine-wide registry key Software\Korrindale\General.
//
// The system folder holds KQ.INI (date style, preferences storage, the import
// folder of each host program), the installed-version file, the host programs
// and core library, Logs/KQHost.log (one line per host program run) and
// Security/ with the key from which owner names are derived.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

class HostInstallation final {
public:
    explicit HostInstallation(QString systemFolder, QString sharedFolder = QString());

    // The installation the machine-wide registry names; nullopt when
    // "System Directory" is missing or empty.
    static std::optional<HostInstallation> fromRegistry();

    const QString& systemFolder() const { return systemFolder_; }
    const QString& sharedFolder() const { return sharedFolder_; }

    // Creates the folders, KQ.INI (date style, preferences storage 1), the
    // installed-version file holding version, and a fresh owner-name key, and
    // writes "System Directory" and "Shared Directory" to the machine registry.
    // Throws Exception when a file cannot be written.
    void create(const QString& version, int dateStyle) const;
    void writeRegistry() const;

    QString hostIniPath() const;
    QString versionFilePath() const;
    QString logFilePath() const;

    // The key owner names are derived from. Throws Exception when the
    // installation has none.
    QByteArray ownerNameKey() const;

    // Date style 1-6 of the host: "Date Style" of KQ.INI, or of KQWIN.INI in the
    // company folder when KQ.INI's "Preferences Storage" is not 1; 1 by default.
    int dateStyle(const QString& companyFolder) const;

    // The folder a host program takes its import file from: the value "Import
    // Folder" of its section in KQ.INI ("Job Cost", "Accounts Payable",
    // "Equipment") when set, else exportFolder. Always with a trailing '/'.
    QString importFolder(const QString& programSection, const QString& exportFolder) const;
    void setImportFolder(const QString& programSection, const QString& folder) const;

    // Vendor applications registered with the host (machine registry,
    // Software\Korrindale\Vendors: value name = product, value = identifier).
    static void registerVendor(const QString& product, const QString& identifier);
    static bool isRegisteredVendor(const QString& identifier);

private:
    QString systemFolder_;
    QString sharedFolder_;
};

// Dates as the host writes them for date style 1-6 ("mm-dd-yyyy",
// "dd-mm-yyyy", "yyyy-mm-dd", "mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd"; any
// other style as 4). "-" and "/" are both accepted as the separator.
// nullopt when text is not a valid date in that order.
std::optional<QDate> parseHostDate(const QString& text, int dateStyle);

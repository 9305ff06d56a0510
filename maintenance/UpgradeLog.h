#pragma once
// UPGRADE.LOG: the record of a data upgrade, one line per call (control
// characters in it shown escaped, ShownName), kept in the
// folder being built (and copied into the data folder when the upgrade is
// abandoned, so that View Log shows why).

#include <QString>

inline constexpr auto kUpgradeLogFileName = "UPGRADE.LOG";

class UpgradeLog final {
public:
    // The log file in folder (created by the first line).
    explicit UpgradeLog(const QString& folder);

    // Appends line and CR LF. Throws Exception when the file cannot be written.
    void Add(const QString& line);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// "date time" in the program's short date and long time formats.
QString LogTimestamp();

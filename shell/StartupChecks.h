#pragma once
// The display-free checks of start-up: host settings files, the data version
// in db.ver and the host's version.

#include <optional>

#include <QString>

// The short date format of a host "Date Style" (1-6; any other: "MM/dd/yyyy").
QString ShortDateFormatForStyle(int dateStyle);

// The host's "Date Style": from KQ.INI in the host system folder, or from
// KQWIN.INI in the company folder when KQ.INI's "Preferences Storage" is not 1;
// 1 when the file or value is missing.
int HostDateStyle(const QString& hostSystemFolder, const QString& companyFolder);

// The first line of a text file (empty for an empty file), or nothing when the
// file does not exist. Throws Exception when it exists but cannot be read.
std::optional<QString> ReadFirstLine(const QString& path);

// Whether a host version line starts with 8.0 to 8.3.
bool HostVersionSupported(const QString& firstLine);

// The data folder's db.ver compared with the program's version.
enum class DataVersion { Missing, Equal, Different };
// Throws Exception when db.ver exists but cannot be read.
DataVersion CompareDataVersion(const QString& dataFolder, const QString& programVersion);

// Whether db.ver's first line marks an upgrade in progress.
bool UpgradeInProgress(const QString& dataFolder);

// The path of a file below a folder, found whatever the case of its name.
QString FileIn(const QString& folder, const QString& relative);

// Whether a data folder has a file of that name in its dictionary (false for
// a folder without data stores).
bool DataFileExists(const QString& dataFolder, const QString& fileName);
// Whether a folder holds data stores (and so a dictionary, file.ddf).
bool DataStoresExist(const QString& dataFolder);

#pragma once
// Small helpers of the maintenance tests: text files of a data folder and
// single values of its files.

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace maintenancetest {

// Writes lines 1..count ("line 1", ...), each ended by CR LF.
void WriteLines(const QString& path, int count);
// The lines of a text file (none when it is missing).
QStringList ReadLines(const QString& path);
// The value of field in the first record of the folder's file whose keyField
// equals key; an invalid value when there is none.
QVariant ValueWhere(const QString& folder, const QString& file, const QString& keyField, const QVariant& key,
    const QString& field);

// A hook of the copy into a folder being built beside the data folder: after
// the first file it renames that folder away and puts a link to target in
// its place, as another user of the parent folder could. Counts the files
// copied in copied. Throws Exception when the folder cannot be swapped.
std::function<void(const QString& buildFolder)> SwapForLinkAfterFirstFile(const QString& target, int& copied);

// What another user of the parent folder puts under the name of the folder
// made for the new data, between its making and its opening: a folder of
// his own, one of the user's that others may enter, or one that already
// holds a file.
enum class Replacement { AnotherUsersFolder, AFolderOthersMayEnter, AFolderNotEmpty };
inline constexpr Replacement kReplacements[]
    = { Replacement::AnotherUsersFolder, Replacement::AFolderOthersMayEnter, Replacement::AFolderNotEmpty };
// Whether this process can make such a folder (another user's needs the
// right to give a folder away).
bool CanPlant(Replacement replacement);
// The hook between the making and the opening that does it: renames the
// folder made away and makes the replacement under its name (the one not
// empty holds the file "his.txt"); planted receives its path. Throws
// Exception when it cannot.
std::function<void(const QString& buildFolder)> ReplaceMadeFolder(Replacement replacement, QString& planted);
// Whether the folder planted is there and nothing was put into it.
bool PlantedAsItWas(const QString& planted);
}

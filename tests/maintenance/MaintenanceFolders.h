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
}

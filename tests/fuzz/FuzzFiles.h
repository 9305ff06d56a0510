#pragma once
// The importers read files by name: each input is written to a file of a
// scratch folder private to the fuzzing process, emptied before each input,
// so what an importer writes beside its file (reject files, the rewritten
// file) never piles up and never reaches the next input.

#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace fuzz {

inline QString inputFile(const QByteArray& input, const QString& name)
{
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        std::abort();
    QDir folder(scratch.path());
    for (const QString& left : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(left);
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        std::abort();
    return path;
}

}

#pragma once
// What a build stamped into a program file (its version, say), read from the
// file without running it: the bytes of a named section of an ELF executable
// of this machine's kind (64-bit, this machine's byte order).

#include <optional>

#include <QByteArray>
#include <QString>

// The bytes of the section called name in the program file at path, at most
// limit of them. A link is followed: an installed copy of a program is often
// a link to a build of it. Nothing when the file is no such program (not a
// regular file, another kind of executable, a damaged one), has no such
// section or cannot be read.
std::optional<QByteArray> ReadProgramSection(const QString& path, const QByteArray& name, qsizetype limit);

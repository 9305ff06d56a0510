#pragma once
// Names that come from a folder other users write, as messages and logs show
// them. Whoever can write the folder chooses the names in it: a line break or
// a terminal's escape sequence in one would make a message or a log line say
// what he wrote. So a name is shown with every control character (and every
// line or paragraph separator) as \xNN or \uNNNN; a name read as bytes that
// are not UTF-8 shows each such byte as \xNN. A name without any of these is
// shown as it is.

#include <QByteArray>
#include <QString>

QString ShownName(const QString& name);
QString ShownName(const QByteArray& encodedName);

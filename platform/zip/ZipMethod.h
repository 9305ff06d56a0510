#pragma once
// Compression methods an entry may state. The zip library reads stored and
// deflated entries only; for any other it reports a bare error number, so the
// method is checked first and named in the message.

#include <QString>

namespace zip {

// "" when entries of `method` can be read, otherwise the method's name.
inline QString unsupportedMethod(int method)
{
    switch (method) {
    case 0:
    case 8:
        return {};
    case 9:
        return QStringLiteral("Deflate64");
    case 12:
        return QStringLiteral("bzip2");
    case 14:
        return QStringLiteral("LZMA");
    case 93:
        return QStringLiteral("Zstandard");
    case 95:
        return QStringLiteral("XZ");
    case 98:
        return QStringLiteral("PPMd");
    case 99:
        return QStringLiteral("AES encryption");
    default:
        return QStringLiteral("method %1").arg(method);
    }
}

}

#pragma once
// Text equality as the store's NOCASE collation has it: bytes of UTF-8, with
// only the ASCII letters folded (no other letter is).

#include <QByteArray>
#include <QByteArrayView>

namespace db {

inline char foldNoCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline bool sameNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldNoCase(a[i]) != foldNoCase(b[i]))
            return false;
    return true;
}

// One key for all the texts NOCASE holds equal to text.
inline QByteArray noCaseKey(QByteArrayView text)
{
    QByteArray key(text.data(), text.size());
    for (char& c : key)
        c = foldNoCase(c);
    return key;
}

}

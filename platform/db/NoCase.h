#pragma once
// Text equality as the store's NOCASE collation has it: bytes of UTF-8, with
// only the ASCII letters folded (no other letter is).

#include <algorithm>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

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

// The same for text held as UTF-16: the ASCII letters are the same code
// units there, so two texts are equal here exactly when their UTF-8 is.
inline bool sameNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    return true;
}

// The order of two texts as the store sorts them: bytes (folded with noCase)
// compared unsigned, then the shorter first.
inline int compareStoredText(QByteArrayView a, QByteArrayView b, bool noCase)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(noCase ? foldNoCase(a[i]) : a[i]);
        const auto y = static_cast<unsigned char>(noCase ? foldNoCase(b[i]) : b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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

#include "platform/report/RtfText.h"

#include <vector>

#include <QStringDecoder>
#include <QStringList>

namespace report {

namespace {

    // Groups whose content is never shown.
    bool isHiddenDestination(const QString& word)
    {
        static const QStringList hidden = { QStringLiteral("fonttbl"), QStringLiteral("colortbl"),
            QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
            QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("listtable"),
            QStringLiteral("listoverridetable"), QStringLiteral("generator"), QStringLiteral("themedata"),
            QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
            QStringLiteral("xmlnstbl"), QStringLiteral("rsidtbl"), QStringLiteral("mmathPr"),
            QStringLiteral("object") };
        return hidden.contains(word);
    }

}

QString rtfToPlainText(const QString& text)
{
    if (!text.trimmed().startsWith(QLatin1String("{\\rtf")))
        return text;
    QString out;
    QByteArray pendingBytes; // \'hh escapes, decoded together as Windows-1252
    const auto flushBytes = [&] {
        if (pendingBytes.isEmpty())
            return;
        // Latin-1 stands in where Qt has no such decoder; the two differ from 80 to 9F, where 80
        // is the euro sign in Windows-1252 and a control character in Latin-1.
        QStringDecoder decoder("Windows-1252");
        out += decoder.isValid() ? decoder.decode(pendingBytes) : QString::fromLatin1(pendingBytes);
        pendingBytes.clear();
    };
    struct State {
        bool hidden = false;
        int skipAfterUnicode = 1;
    };
    std::vector<State> stack { State() };
    int skip = 0; // characters still to skip after a \u escape
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'{') {
            flushBytes();
            // The new group starts with its parent's state, so a group nested in a hidden one is
            // hidden too.
            stack.push_back(stack.back());
            continue;
        }
        if (c == u'}') {
            flushBytes();
            // The outermost state is kept, so stack.back() stays valid when closing braces
            // outnumber opening ones.
            if (stack.size() > 1)
                stack.pop_back();
            continue;
        }
        State& state = stack.back();
        if (c == u'\\' && i + 1 < n) {
            const QChar next = text[i + 1];
            if (next == u'\'' && i + 3 < n) {
                bool ok = false;
                const int byte = text.mid(i + 2, 2).toInt(&ok, 16);
                // With the loop's own step this passes the four characters of an escape such as
                // \'e9. There is no flush on this path, so neighbouring escapes are decoded
                // together.
                i += 3;
                if (skip > 0) {
                    --skip;
                } else if (ok && !state.hidden) {
                    pendingBytes.append(static_cast<char>(byte));
                }
                continue;
            }
            flushBytes();
            if (!next.isLetter()) {
                ++i;
                if (next == u'*')
                    state.hidden = true;
                else if (!state.hidden && (next == u'\\' || next == u'{' || next == u'}'))
                    out += next;
                else if (!state.hidden && next == u'~')
                    out += u' ';
                continue;
            }
            int j = i + 1;
            while (j < n && text[j].isLetter())
                ++j;
            const QString word = text.mid(i + 1, j - i - 1);
            int k = j;
            if (k < n && (text[k] == u'-' || text[k].isDigit())) {
                ++k;
                while (k < n && text[k].isDigit())
                    ++k;
            }
            const QString number = text.mid(j, k - j);
            if (k < n && text[k] == u' ')
                ++k;
            // One less than k because the loop adds one. The blank that ends a control word
            // belongs to it and is not printed.
            i = k - 1;
            if (isHiddenDestination(word)) {
                state.hidden = true;
            } else if (state.hidden) {
                continue;
            } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
                out += u'\n';
            } else if (word == QLatin1String("tab")) {
                out += u' ';
            } else if (word == QLatin1String("uc")) {
                state.skipAfterUnicode = number.toInt();
            } else if (word == QLatin1String("u")) {
                int code = number.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(code);
                skip = state.skipAfterUnicode;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n')
            continue;
        flushBytes();
        if (skip > 0) {
            --skip;
            continue;
        }
        if (!state.hidden)
            out += c;
    }
    flushBytes();
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

}

/*
 * Keeps the process-wide short date and long time formats and turns dates and numbers to and from
 * text with them. An empty stored format means none is set, and the getters then answer from the
 * default QLocale at each call. ReadTypedDate takes its pattern from ShortDateFormat, so a change
 * of that format changes what typed text is accepted.
 */
#include "platform/db/FormatSettings.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>

namespace FormatSettings {

static QString& shortDate()
{
    static QString format;
    return format;
}

static QString& longTime()
{
    static QString format;
    return format;
}

QString ShortDateFormat()
{
    return shortDate().isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : shortDate();
}

void SetShortDateFormat(const QString& format)
{
    shortDate() = format;
}

QDate ReadTypedDate(const QString& typed)
{
    const QString format = ShortDateFormat();
    // The first character of the format that is no letter counts as its separator, "/" in
    // "MM/dd/yyyy".
    QChar separator;
    for (const QChar c : format)
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    // Without separators the parts are told apart by width alone, so the format keeps its full
    // "MM" and "dd": "12162026" is read by "MMddyyyy".
    if (digitsOnly && !separator.isNull()) {
        QString compact = format;
        compact.remove(separator);
        return QDate::fromString(text, compact);
    }
    if (!separator.isNull())
        for (const QChar other : { QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('.') })
            text.replace(other, separator);
    // "M" and "d" read one digit or two; the longer forms stay as they are.
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    QString relaxed = format;
    relaxed.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
    // The four-digit year is tried first. "5/3/26" fails "M/d/yyyy", is read by "M/d/yy" as 1926
    // and becomes 2026.
    const QDate date = QDate::fromString(text, relaxed);
    if (date.isValid() || !relaxed.contains(QLatin1String("yyyy")))
        return date;
    // Qt reads "yy" as a year of the 1900s; a typist means this century.
    const QDate shortYear = QDate::fromString(text, relaxed.replace(QStringLiteral("yyyy"), QStringLiteral("yy")));
    return shortYear.isValid() ? shortYear.addYears(100) : shortYear;
}

QString LongTimeFormat()
{
    return longTime().isEmpty() ? QLocale().timeFormat(QLocale::LongFormat) : longTime();
}

void SetLongTimeFormat(const QString& format)
{
    longTime() = format;
}

QString FixedNumberText(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

}

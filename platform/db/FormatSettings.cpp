#include "platform/db/FormatSettings.h"

#include <QLocale>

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

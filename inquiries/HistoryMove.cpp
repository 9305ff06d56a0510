#include "inquiries/HistoryMove.h"

#include <QLocale>

#include "data/Sessions.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"

HistoryFileMove::HistoryFileMove(TtbTable& live, TtbTable& history)
    : live_(live)
    , move_(live, history)
{
    move_.CopySameNames();
}

int HistoryFileMove::MoveRange(const QVariantList& key) { return move_.MoveKey(key); }

int HistoryFileMove::MoveRange(
    const QVariantList& key, const char* field, const std::function<void(const QVariant&)>& moveOne)
{
    const TFieldColumns records = live_.ReadKeyFieldColumns(key, { field });
    for (int record = 0; record < records.RecordCount(); ++record)
        moveOne(records.Value(record, 0));
    return move_.MoveKey(key);
}

void HistoryFileMove::MoveRecord(TBookmark record) { move_.Move(record, {}); }

std::optional<QString> MoveDocument(TtbDatabase& database, const std::function<void()>& move)
{
    try {
        TransactionGuard transaction(database);
        move();
        transaction.Commit();
    } catch (const Exception& failure) {
        return failure.message();
    }
    return std::nullopt;
}

// SetRange goes to the first record itself: a First after it would read
// the range a second time.
void RangeOn(TtbTable& table, const QVariantList& key) { table.SetRange(key, key); }

QString SingleUserRefusal()
{
    return QStringLiteral("There appears to be more than 1 user in Purchasing.\n"
                          "This archive operation needs to be performed as a single user operation.");
}

bool OtherWorkstationsIn(TGFDM& users) { return SessionCount(users) > 1; }

QString JournalColumn(const QString& text, int blanks, int width)
{
    return QString(text + QString(blanks, QLatin1Char(' '))).left(width);
}

QString JournalMoney(double amount)
{
    const QLocale locale;
    return locale.toCurrencyString(amount, locale.currencySymbol(), 2);
}

QString JournalDate(const QDate& date) { return date.toString(FormatSettings::ShortDateFormat()); }

QString DatedJournalName(const QString& prefix, const QDate& day)
{
    return prefix + QString::number(day.month()) + QString::number(day.day()) + QString::number(day.year())
        + QStringLiteral(".TXT");
}

QStringList LeftLiveLines(const std::vector<LeftLive>& leftLive)
{
    QStringList lines;
    for (const LeftLive& document : leftLive)
        lines << document.document + QStringLiteral(" was left live: ") + document.reason;
    return lines;
}

void WriteJournalFile(const QString& path, const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    const QString failure = SaveFileWhole(path, text);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("The journal %1 cannot be written: %2").arg(path, failure));
}

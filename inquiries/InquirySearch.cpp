/*
 * Turns typed text into locates, filters and sort fields for the inquiry grids. Two functions,
 * KeyTextOf and LocateTyped, first ask hostKeyForm whether the field holds host keys; if so, the
 * text is put into the stored key form before it is sought. The filters then look for the key's
 * characters anywhere, while the locates try prefixes with varying leading blanks. No state is
 * kept here: results depend on the arguments and the data set passed in.
 */
#include "inquiries/InquirySearch.h"

#include <optional>

#include "data/host/HostKeyFormat.h"
#include "platform/db/DataSet.h"
#include "platform/db/Filter.h"

namespace {

// The stored key form of a code typed into a field of host keys, nullopt for
// any other field.
std::optional<QString> hostKeyForm(const QString& field, const QString& typed)
{
    const QString name = field.toLower();
    if (name == QLatin1String("supplier") || name == QLatin1String("vendor"))
        return FormatVendor(typed);
    if (name == QLatin1String("job"))
        return FormatJob(typed);
    if (name == QLatin1String("costcode"))
        return FormatCostCode(typed);
    if (name == QLatin1String("equipment") || name == QLatin1String("equip"))
        return FormatEquipment(typed);
    if (name == QLatin1String("equipcostcode"))
        return FormatEquipCostCode(typed);
    for (const char* account : { "glaccount", "debitac", "creditac", "icdebitac", "iccreditac" })
        if (name == QLatin1String(account))
            return FormatGLAccount(typed);
    return std::nullopt;
}

}

QString SearchDialogField(const QString& searchBy)
{
    if (searchBy == QLatin1String("Requisition No"))
        return QStringLiteral("requisitionno");
    if (searchBy == QLatin1String("Vendor"))
        return QStringLiteral("supplier");
    if (searchBy == QLatin1String("Job"))
        return QStringLiteral("job");
    return QStringLiteral("ponumber");
}

QString OrderSortField(const QString& fieldName)
{
    if (fieldName.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("postatus");
    // The spelling in this list is returned, not the caller's, so "PONUMBER" gives "ponumber".
    for (const char* sortable :
        { "ponumber", "requisitionno", "supplier", "job", "postatus", "approvalID", "popostsequence" })
        if (fieldName.compare(QLatin1String(sortable), Qt::CaseInsensitive) == 0)
            return QLatin1String(sortable);
    return {};
}

bool IsListSearchKey(QChar key) { return key.isLetterOrNumber() || QStringLiteral("*-./\\_").contains(key); }

bool IsSearchDialogKey(QChar key) { return key.isLetterOrNumber() || QStringLiteral("-/_~").contains(key); }

bool IsCodeSearchKey(QChar key) { return key.isLetterOrNumber(); }

QString JobSearchText(const QString& before, QChar key, int jobCodeLength)
{
    // With a job code length of 6, the first key "2" gives four blanks and "2", and later keys are
    // simply appended. A length above 10 adds no blanks.
    const QString start = before.isEmpty() ? QString(std::max(0, 10 - jobCodeLength), u' ') : before;
    return start + key;
}

QString VendorSearchText(const QString& typed)
{
    if (!typed.isEmpty() && typed[0].isLetter())
        return typed.trimmed();
    // "200" becomes ten blanks and "200", of which the right ten characters are seven blanks and
    // "200". Longer text keeps only its last ten characters, and empty text gives ten blanks.
    return QString(QString(10, u' ') + typed).right(10);
}

QString MatchAnywhereFilter(const QString& field, const QString& text)
{
    if (text.isEmpty())
        return {};
    return QLatin1Char('[') + field + QStringLiteral("] like ") + QuotedStr(u'%' + text + u'%');
}

QString KeyTextOf(const QString& field, const QString& typed)
{
    const std::optional<QString> key = hostKeyForm(field, typed);
    // The padding is trimmed off so that a match anywhere does not depend on how the key is
    // justified.
    return key ? key->trimmed() : typed;
}

void FilterAnywhere(TDataSet& dataSet, const QString& field, const QString& typed)
{
    const QString text = KeyTextOf(field, typed);
    // Filtering is switched off while the expression changes and comes back on only for a text
    // that is not empty.
    dataSet.SetFiltered(false);
    dataSet.SetFilter(MatchAnywhereFilter(field, text));
    dataSet.SetFiltered(!text.isEmpty());
}

void RemoveFilter(TDataSet& dataSet)
{
    if (!dataSet.Filtered() && dataSet.Filter().isEmpty())
        return;
    dataSet.SetFiltered(false);
    dataSet.SetFilter(QString());
}

bool LocatePrefix(TDataSet& dataSet, const QString& field, const QString& text)
{
    if (text.isEmpty()) {
        dataSet.First();
        return !dataSet.IsEmpty();
    }
    return dataSet.Locate(field, text, loCaseInsensitive | loPartialKey);
}

bool LocateWithMoreBlanks(TDataSet& dataSet, const QString& field, const QString& text, int maxBlanks)
{
    // The unpadded text is tried first, so the hit with the fewest added blanks wins, even if
    // another match stands earlier in the data set.
    for (int blanks = 0; blanks <= maxBlanks; ++blanks)
        if (LocatePrefix(dataSet, field, QString(blanks, u' ') + text))
            return true;
    return false;
}

bool LocateAnywhere(TDataSet& dataSet, const QString& field, const QString& text)
{
    if (text.isEmpty())
        return false;
    // The walk moves the cursor, so the starting place is kept for a miss and bound controls are
    // held still until the cursor has settled.
    const TBookmark start = dataSet.GetBookmark();
    dataSet.DisableControls();
    bool found = false;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (dataSet.FieldByName(field).AsString().contains(text, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    if (!found && !start.isNull())
        dataSet.GotoBookmark(start);
    dataSet.EnableControls();
    return found;
}

bool LocateTyped(TDataSet& dataSet, const QString& field, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    const std::optional<QString> key = hostKeyForm(field, typed);
    if (!key)
        return LocatePrefix(dataSet, field, typed);
    const QString characters = key->trimmed();
    // Without key characters the search below would be for blanks alone or for nothing, and would
    // land on an unrelated record.
    if (characters.isEmpty())
        return false;
    // The whole key goes first, so an exact code beats a longer one. For the vendor "200", stored
    // with seven leading blanks, the fallback then tries "200" with none up to seven blanks in
    // front.
    return LocatePrefix(dataSet, field, *key)
        || LocateWithMoreBlanks(dataSet, field, characters, int(key->size() - characters.size()));
}

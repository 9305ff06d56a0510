/*
 * Supplies the approval mail texts and the SYSDESC captions, using built-in defaults where the
 * company's records are blank. MailText picks the wording of an event with its % codes still in
 * it, and ExpandMailText then puts the order's values in their place. One caption list serves both
 * the single look-up and the filling of sysdesc. FillCompanyTextDefaults stores the defaults of
 * both tables, leaving texts already entered alone.
 */
#include "data/MailTexts.h"

#include <utility>
#include <vector>

#include <QRegularExpression>

#include "data/TableScope.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

using enum MailEvent;

// Two of the texts have always held two blanks before "your"; users have
// kept them, so the defaults keep them too.
const std::array<MailTextField, MailTextCount> mailTexts { {
    { OrderApproval, "poappoval", "Order No. %P for %V requires  your approval" },
    { ChangeOrderApproval, "coapproval",
        "Change Order No. %C on Order No. %P for %V requires  your approval" },
    { ApprovedAndCommitted, "approvalreply",
        "Order No. %P for %V has been approved and commited and is ready for sending" },
    { OrderReadyToCommit, "pocommit", "Order No. %P for %V has been approved and is ready to commit" },
    { ChangeOrderReadyToCommit, "cocommit",
        "Change Order No. %C on Order No. %P for %V has been approved and is ready to commit" },
    { OrderRejected, "poreject", "Order No. %P for %V has been rejected" },
    { ChangeOrderRejected, "coreject", "Change Order No. %C on Order No. %P for %V has been rejected" },
} };

// The event's numeric value is the index, so the rows of mailTexts must stand in the order of the
// MailEvent enumerators; otherwise an event gets another one's text.
const MailTextField& fieldOf(MailEvent event) { return mailTexts[std::size_t(event)]; }

}

std::vector<std::pair<QString, QString>> DefaultCaptions()
{
    std::vector<std::pair<QString, QString>> captions {
        { QStringLiteral("itemcoden"), QStringLiteral("Item Code") },
        { QStringLiteral("iccategory"), QStringLiteral("Class") },
        { QStringLiteral("retainagen"), QStringLiteral("Retainage") },
        { QStringLiteral("changeordern"), QStringLiteral("Change Order") },
        { QStringLiteral("authorizationsn"), QStringLiteral("Authorization") },
        { QStringLiteral("podefuom"), QStringLiteral("Each") },
        { QStringLiteral("physicaln"), QStringLiteral("Physical") },
        { QStringLiteral("requisitionn"), QStringLiteral("Requisition") },
        { QStringLiteral("rectranss1"), QStringLiteral("PO Rec 1") },
        { QStringLiteral("rectranss2"), QStringLiteral("PO Rec 2") },
        { QStringLiteral("rectransf1"), QStringLiteral("PO Rec 3") },
        { QStringLiteral("rectransf2"), QStringLiteral("PO Rec 4") },
        { QStringLiteral("instype1"), QStringLiteral("General") },
        { QStringLiteral("instype2"), QStringLiteral("Automobile") },
        { QStringLiteral("instype3"), QStringLiteral("Workers Compensation") },
        { QStringLiteral("instype4"), QStringLiteral("Umbrella") },
        { QStringLiteral("recpost2"), QStringLiteral("Claim") },
        { QStringLiteral("apinvuserrpt"), QStringLiteral("Inv Entry User Rpt") },
    };
    // Field and caption get the same number, counted from 1: wbs with 12 gives wbs1 "WBS 1" to
    // wbs12 "WBS 12". A blank before the number must be part of the caption passed in.
    const auto numbered = [&](const char* field, const char* caption, int count) {
        for (int n = 1; n <= count; ++n)
            captions.emplace_back(
                QLatin1String(field) + QString::number(n), QLatin1String(caption) + QString::number(n));
    };
    numbered("icuser", "IV User ", 9);
    numbered("pouser", "PO User ", 4);
    numbered("podetusr", "PO Detail", 4);
    numbered("rahuser", "RA Header User ", 4);
    numbered("raduser", "RA Detail User ", 4);
    numbered("scratchq", "Dimension ", 3);
    numbered("couser", "CO User ", 8);
    numbered("wbs", "WBS ", 12);
    return captions;
}

namespace {

void fillBlank(TField& field, const QString& value)
{
    // A field holding only blanks counts as empty; anything else is kept.
    if (field.AsString().trimmed().isEmpty())
        field.SetAsString(value);
}

void editOrAppend(TtbTable& table)
{
    if (table.IsEmpty())
        table.Append();
    else
        table.Edit();
}

}

const std::array<MailTextField, MailTextCount>& MailTextFields() { return mailTexts; }

QString ExpandMailText(const QString& text, const MailTextValues& values)
{
    // Codes match in either case, so %p works like %P. A percent sign before any other character
    // is no match and stays in the text.
    static const QRegularExpression placeholder(
        QStringLiteral("%([PCIVNJ])"), QRegularExpression::CaseInsensitiveOption);
    QString expanded;
    // End of the part of text already carried over to expanded.
    qsizetype copied = 0;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QChar code = match.captured(1).at(0).toUpper();
        // Unset means the code stays as typed, which differs from an empty value that removes it.
        std::optional<QString> value;
        if (code == QLatin1Char('P'))
            value = values.orderNumber.trimmed();
        else if (code == QLatin1Char('C') && values.changeOrderId)
            value = values.changeOrderId->trimmed();
        else if (code == QLatin1Char('I'))
            value = values.userId;
        else if (code == QLatin1Char('V'))
            value = values.vendorCode.trimmed();
        else if (code == QLatin1Char('N'))
            value = values.vendorName.trimmed();
        else if (code == QLatin1Char('J'))
            value = values.job.trimmed();
        // Reached by %C without a change order. Leaving copied where it is lets the code go out
        // unchanged with the next piece.
        if (!value)
            continue;
        // For "Order No. %P for %V", %P spans 10 to 12: the first ten characters and the order
        // number are added and copied becomes 12, so " for " comes next. Matching runs over text,
        // not expanded, so a % code inside an inserted value is not replaced.
        expanded += text.mid(copied, match.capturedStart() - copied) + *value;
        copied = match.capturedEnd();
    }
    return expanded + text.mid(copied);
}

QString MailText(TtbTable& poemail, MailEvent event)
{
    const MailTextField& field = fieldOf(event);
    const TableScope scope(poemail);
    poemail.First();
    const QString text
        = poemail.IsEmpty() ? QString() : poemail.FieldByName(QLatin1String(field.fieldName)).AsString();
    // Trimming serves the test only; a stored text is returned with its own blanks.
    return text.trimmed().isEmpty() ? QString::fromLatin1(field.defaultText) : text;
}

QString DefaultCaption(const QString& field)
{
    for (const auto& [name, caption] : DefaultCaptions())
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return caption;
    return {};
}

// The caller must have sysdesc in edit or insert state, and posting is left to it.
void FillDefaultCaptions(TDataSet& sysdesc)
{
    for (const auto& [field, caption] : DefaultCaptions())
        fillBlank(sysdesc.FieldByName(field), caption);
    for (int n = 1; n <= 4; ++n) {
        TField& show = sysdesc.FieldByName(QStringLiteral("podetusr%1show").arg(n));
        // 0 counts as not chosen and becomes 2; other values stay.
        if (show.AsInteger() == 0)
            show.SetAsInteger(2);
    }
    // Unlike the captions, the width is set on every call, whatever the record holds.
    sysdesc.FieldByName(QStringLiteral("itemcodes")).SetAsInteger(DefaultItemCodeWidth);
}

void FillCompanyTextDefaults(TtbTable& sysdesc, TtbTable& poemail)
{
    const TableScope sysdescScope(sysdesc);
    const TableScope poemailScope(poemail);
    try {
        sysdesc.First();
        editOrAppend(sysdesc);
        FillDefaultCaptions(sysdesc);
        poemail.First();
        editOrAppend(poemail);
        for (const MailTextField& text : mailTexts)
            fillBlank(
                poemail.FieldByName(QLatin1String(text.fieldName)), QString::fromLatin1(text.defaultText));
        // Both records are filled before either is posted, so an error while filling stores
        // neither. Once this post succeeds, a failure of the next one does not take it back.
        poemail.Post();
        sysdesc.Post();
    } catch (...) {
        // Drops pending edits while the scopes still hold the tables, then passes the error on to
        // the caller.
        poemail.Cancel();
        sysdesc.Cancel();
        throw;
    }
}

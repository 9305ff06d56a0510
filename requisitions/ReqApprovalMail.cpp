/*
 * Fills the approval template from the current requisition header and hands the text to the user's
 * mail program. The approver's address is looked up first, then the template row is reread, the
 * placeholders are filled and the mail is opened. The header is written last, so a mail program
 * that did not open leaves the requisition unmarked.
 */
#include "requisitions/ReqApprovalMail.h"

#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "platform/db/OpenIfClosed.h"
#include "requisitions/URequDM.h"

namespace {

QString reqMailText(TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString().trimmed();
}

QString reqMailApproverEmail(const QString& approvalId)
{
    if (IsBlank(approvalId) || GFDM == nullptr)
        return {};
    TtbTable users(&GFDM->GFDATA);
    users.SetTableName(QStringLiteral("USERS"));
    users.SetReadOnly(true);
    users.Open();
    // The first user with this approval id decides, even when that user's e-mail is empty; no
    // match gives an empty address, and the mail is still opened.
    for (users.First(); !users.Eof(); users.Next())
        if (reqMailText(users, "approvalid").compare(approvalId.trimmed(), Qt::CaseInsensitive) == 0)
            return reqMailText(users, "email");
    return {};
}

}

QString RequisitionApprovalBody(const QString& text, const RequisitionMailValues& values)
{
    QString body = text;
    const std::pair<const char*, QString> placeholders[] = {
        { "%P", values.requisitionNo.trimmed() },
        { "%I", values.approverEmail.trimmed() },
        { "%V", values.vendor.trimmed() },
        { "%N", values.vendorName.trimmed() },
        { "%J", values.job.trimmed() },
    };
    // Later passes also see text put in by earlier ones: a vendor name holding "%J" gets the job
    // number in its place.
    for (const auto& [placeholder, value] : placeholders)
        body.replace(QLatin1String(placeholder), value, Qt::CaseInsensitive);
    return body.replace(QLatin1Char('&'), QStringLiteral("and"));
}

bool SendRequisitionApproval(TRequDM& dm)
{
    TDataSet& header = dm.ReqHeader;
    if (IsBlank(reqMailText(header, "requisitionno")))
        return false;
    RequisitionMailValues values;
    values.requisitionNo = reqMailText(header, "requisitionno");
    values.approverEmail = reqMailApproverEmail(reqMailText(header, "approvalID"));
    values.vendor = reqMailText(header, "supplier");
    values.vendorName = reqMailText(header, "supname");
    values.job = reqMailText(header, "job");
    openIfClosed(dm.Control);
    dm.Control.Refresh();
    dm.Control.First();
    const QString body
        = RequisitionApprovalBody(dm.Control.FieldByName(QStringLiteral("EmailMsg")).AsString(), values);
    if (!SendMailTo(values.approverEmail, RequisitionApprovalSubject, { body }))
        return false;
    // A header already being edited or inserted keeps its pending changes, which this Post stores
    // too.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    header.FieldByName(QStringLiteral("approvalsent")).SetAsBoolean(true);
    header.Post();
    return true;
}

#pragma once
// The requisition's approval request: a new message in the user's mail
// program to the requisition's approver, its text the company's template
// (REQCTRL EmailMsg), and the header marked as sent once the mail program
// took it.

#include <QString>

class TRequDM;

// The values of the template's placeholders.
struct RequisitionMailValues {
    QString requisitionNo; // %P
    QString approverEmail; // %I
    QString vendor; // %V
    QString vendorName; // %N
    QString job; // %J
};

// The body: %P, %I, %V, %N and %J replaced one after the other in this order
// (every occurrence, any letter case) by the trimmed values, then every "&"
// replaced by "and", the substituted values included.
QString RequisitionApprovalBody(const QString& text, const RequisitionMailValues& values);

inline const QString RequisitionApprovalSubject = QStringLiteral("Requistion Processing Request");

// The mail button on dm's current requisition: the approver is the user whose
// approvalid equals the header's approvalID (letter case ignored), whose
// e-mail address (if any) receives the mail; the link is percent-encoded by
// SendMailTo. approvalsent is set and stored only when the mail program
// opened; a mail program that cannot be opened is reported by SendMailTo.
// Returns whether the mail program opened. Throws what storing the header
// throws. Does nothing (false) without a requisition number.
bool SendRequisitionApproval(TRequDM& dm);

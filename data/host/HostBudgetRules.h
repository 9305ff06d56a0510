#pragma once
// The budget check of a job-cost purchase line: what is left of the job
// category's (or cost code's) budget after the host's commitments and the
// system's own orders not yet sent to the host, against the line's value and
// the user's allowance for going over it.

#include <QString>

// The value of the system's order lines of the job, extra, cost code and
// category (compared exactly) that the host does not know yet: lines not yet
// posted (posting sequence 0 or less, or 9999999 for lines waiting to be
// sent) with their tax when withTax, plus the change-order lines not yet sent
// of every order line of that job cost, raised by the order line's tax rate
// when withTax. Rounded to four decimals. Errors: the record manager's errors
// reach the caller (a partial sum would understate the commitments).
double OutstandingOrderValue(
    const QString& job, const QString& extra, const QString& costCode, bool withTax, const QString& category);

// Does nothing unless lineValue is above 0. Taxes count when taxGroup is a
// host tax group with none of its nine "not claimable" flags set; the taxes
// are then added to both values. A bought-out category (or cost code, without
// standard categories) asks "This category has been bought out. Do you want to
// proceed?" ("This code has been ..."); No throws EAbort. With UseEstOverrun, a
// line that takes the job cost over its uncommitted budget by more than the
// user's allowance (USERS estapplmt) throws Exception "You are exceeding your
// allowance for overriding the budget." with the four amounts; with
// EstOverrunWarn, any overrun is shown as a warning and the line is accepted.
void CheckJobBudget(const QString& job, const QString& extra, const QString& costCode, const QString& category,
    const QString& taxGroup, double lineValue, double previousValue, double taxOnLine, double taxOnPrevious);

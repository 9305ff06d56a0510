#pragma once
// The report engine's errors. Each carries the engine's error number and its
// own text; the report-engine module turns the numbers a user can act on into
// its messages, every other one reaches the application-wide handler.

#include <QString>

#include "platform/core/Errors.h"

namespace report {

// The numbers the engine raises.
enum class ReportErrorCode {
    DesignNotFound = 114, // the design file is missing or unreadable
    DesignDamaged = 116, // the file is not a design of this engine, or a design value is wrong
    ParameterInvalid = 202, // a parameter without a value, or one not of its type
    OutOfMemory = 500,
    SortDirection = 511, // a group or sort order other than ascending / descending
    FormulaError = 515, // a formula that does not parse or cannot be evaluated
    DatabaseMismatch = 534, // a table or field of the design that the data do not have
    OutputFailed = 545, // the file, printer or mail output could not be made
};

class EReportError final : public Exception {
public:
    EReportError(ReportErrorCode code, const QString& engineText);
    ReportErrorCode code() const { return code_; }
    int number() const { return static_cast<int>(code_); }
    // The engine's own description, without the number.
    QString engineText() const { return engineText_; }

private:
    ReportErrorCode code_;
    QString engineText_;
};

// The constant names of the two sort directions, as designs spell them.
inline constexpr auto kAscendingOrder = "ascending";
inline constexpr auto kDescendingOrder = "descending";

}

/*
 * Builds the exception message from the number and text, as in "Report engine error 534: ...".
 */
#include "platform/report/ReportError.h"

namespace report {

EReportError::EReportError(ReportErrorCode code, const QString& engineText)
    : Exception(QStringLiteral("Report engine error %1: %2").arg(static_cast<int>(code)).arg(engineText))
    , code_(code)
    , engineText_(engineText)
{
}

}

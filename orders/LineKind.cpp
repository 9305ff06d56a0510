/*
 * The trimmed codes are tested in order of precedence and the first filled one decides, so job
 * plus item gives Job.
 */
#include "LineKind.h"

namespace orders {

LineKind lineKindOf(const QString &job, const QString &equipment, const QString &item)
{
    if (!job.trimmed().isEmpty())
        return LineKind::Job;
    if (!equipment.trimmed().isEmpty())
        return LineKind::Equipment;
    if (!item.trimmed().isEmpty())
        return LineKind::Stock;
    return LineKind::Account;
}

} // namespace orders

#include "platform/report/ReportRun.h"

#include <new>

#include "platform/report/Bands.h"
#include "platform/report/ReportError.h"

namespace report {

RenderedReport runReport(const Design& design, RowSource& source, const RunRequest& request)
{
    try {
        ReportData data(design, source, request);
        data.load();
        return paginate(data, bodyBands(data), request.page.value_or(design.page));
    } catch (const std::bad_alloc&) {
        throw EReportError(ReportErrorCode::OutOfMemory,
            QStringLiteral("There is not enough memory to run the report %1.").arg(design.fileName));
    }
}

}

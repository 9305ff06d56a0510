/*
 * Takes a report from design to finished pages: the records are loaded, the body bands built from
 * them and laid out on the page, and the source is told when the run is over.
 */
#include "platform/report/ReportRun.h"

#include <new>

#include "platform/report/Bands.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    // Ends the source's run however the run ends.
    class SourceRun final {
    public:
        explicit SourceRun(RowSource& source)
            : source_(source)
        {
        }
        ~SourceRun() { source_.endRun(); }
        SourceRun(const SourceRun&) = delete;
        SourceRun& operator=(const SourceRun&) = delete;

    private:
        RowSource& source_;
    };

}

RenderedReport runReport(const Design& design, RowSource& source, const RunRequest& request)
{
    try {
        // Declared before the data, so it is destroyed after them, and endRun comes last even when
        // loading or pagination throws.
        const SourceRun run(source);
        ReportData data(design, source, request);
        data.load();
        return paginate(data, bodyBands(data), request.page.value_or(design.page));
    } catch (const std::bad_alloc&) {
        throw EReportError(ReportErrorCode::OutOfMemory,
            QStringLiteral("There is not enough memory to run the report %1.").arg(design.fileName));
    }
}

}

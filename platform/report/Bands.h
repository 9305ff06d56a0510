#pragma once
// The middle of a run: sections evaluated into bands (a section printed once,
// its objects turned into page items relative to the band's top left corner),
// and the bands laid out on pages. Page headers and footers are evaluated
// last, when the page numbers and counts are known.

#include <memory>
#include <optional>
#include <vector>

#include "platform/report/RenderedReport.h"
#include "platform/report/ReportData.h"

namespace report {

inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

struct Band {
    QString section; // "Details", "Group Header 1" ...
    double height = 0; // points
    std::vector<PageItem> items;
    DataLine data;
    int row = -1; // the record the band was printed for
    bool newPageBefore = false;
    bool newPageAfter = false;
    bool atPageBottom = false;
    bool keepWithNext = false; // group headers stay with what follows them
    // The groups (level, key text) that start with this band.
    std::vector<std::pair<int, QString>> groupStarts;
    // Group headers to print again above this band when it starts a page.
    std::vector<std::shared_ptr<const Band>> repeatHeaders;
};

struct BandEntry {
    enum class Kind { Band, PageBreak, PageNumberReset };
    Kind kind = Kind::Band;
    Band band;
};

// Evaluates one section. Nothing when the section is suppressed or has no
// height. With allowGrowth false (page header and footer) growing objects
// keep the height the design gives them.
std::optional<Band> buildBand(
    const Section& section, const QString& name, const RowContext& context, bool allowGrowth);

// The bands of the report body in order (report header, group headers,
// details, group footers, report footer), with page breaks and page number
// resets where the groups ask for them.
std::vector<BandEntry> bodyBands(ReportData& data);

// Lays the body out on pages of the given size and margins and adds the page
// headers and footers. Throws EReportError DesignDamaged when the page header
// and footer leave no room for the body.
RenderedReport paginate(ReportData& data, std::vector<BandEntry> entries, const PageSpec& page);

}

/*
 * Spreads a sequence of bands over pages. The constructor works out the area left for the body,
 * and run places the entries one after another, starting pages and splitting bands as needed. Page
 * headers and footers are added only in finish, when all bands are placed, because they can depend
 * on the number of pages in a segment and on the rows that ended up on each page. The current page
 * is the last one in pages_, and y_ is the height reached on it. Sizes are in points, measured
 * from the top of the paper.
 */
#include "platform/report/Bands.h"

#include <cmath>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    struct PageBuild {
        std::vector<PageItem> items;
        // First and last data row with a band on this page; both stay -1 when no band placed here
        // belongs to a row. finish picks the rows for the page header and footer from them.
        int firstRow = -1;
        int lastRow = -1;
        int segment = 0;
        // Set by the first band put on the page, even one without items. Breaks are ignored while
        // it is false, which avoids blank pages.
        bool hasBody = false;
    };

    // Serves a single run: pages, group marks and the segment number build up in its fields and
    // are not reset.
    class Paginator final {
    public:
        Paginator(ReportData& data, const PageSpec& page)
            : data_(data)
        {
            const QPageLayout layout(
                QPageSize(page.size), page.orientation, page.margins, QPageLayout::Millimeter);
            // The full rectangle already has width and height swapped for landscape.
            pageSize_ = layout.fullRect(QPageLayout::Point).size();
            const QMarginsF margins = page.margins * kPointsPerMillimetre;
            left_ = margins.left();
            top_ = margins.top();
            const Design& design = data.design();
            bodyTop_ = top_ + design.pageHeader.height * kPointsPerMillimetre;
            footerTop_
                = pageSize_.height() - margins.bottom() - design.pageFooter.height * kPointsPerMillimetre;
            // The body needs at least 36 points, half an inch. On a page 792 high with margins of
            // 36, a header of 36 and a footer of 24, it runs from 72 to 732. Without this check
            // the body could have no height, and place could not make progress when splitting.
            if (footerTop_ - bodyTop_ < 36)
                throw EReportError(ReportErrorCode::DesignDamaged,
                    QStringLiteral(
                        "The page header and footer of %1 leave no room for the report on the page.")
                        .arg(design.fileName));
        }

        RenderedReport run(std::vector<BandEntry> entries)
        {
            // The first page exists before any entry is read, so pages_.back() is valid throughout
            // and a report without bands still has one page.
            newPage();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                BandEntry& entry = entries[i];
                if (entry.kind == BandEntry::Kind::PageBreak) {
                    // Only noted here; place carries it out when another band follows. Several
                    // breaks in a row thus make one new page, and a break at the end makes none.
                    pendingBreak_ = pendingBreak_ || pages_.back().hasBody;
                    continue;
                }
                if (entry.kind == BandEntry::Kind::PageNumberReset) {
                    // A segment is a stretch of pages numbered from 1. If the current page already
                    // has content, the new segment starts with the next page; if it is still
                    // empty, the page itself moves to the new segment.
                    ++segment_;
                    if (pages_.back().hasBody)
                        pendingBreak_ = true;
                    else
                        pages_.back().segment = segment_;
                    continue;
                }
                // Looks one entry ahead only, and a page break or number reset in between cancels
                // the wish to stay together. The next band can still be measured, because only the
                // current entry is moved from.
                const double following = entry.band.keepWithNext && i + 1 < entries.size()
                        && entries[i + 1].kind == BandEntry::Kind::Band
                    ? entries[i + 1].band.height
                    : 0;
                place(std::move(entry.band), following);
            }
            return finish();
        }

    private:
        void newPage()
        {
            PageBuild page;
            page.segment = segment_;
            pages_.push_back(page);
            y_ = bodyTop_;
            pendingBreak_ = false;
        }

        // A new page, with the repeating group headers of the band that starts it.
        void continueOnNewPage(const Band& band)
        {
            newPage();
            double height = 0;
            for (const auto& header : band.repeatHeaders)
                height += header->height;
            // Headers that would crowd out the body are not repeated.
            if (height > (footerTop_ - bodyTop_) / 2)
                return;
            for (const auto& header : band.repeatHeaders) {
                // Repeated headers count as belonging to the band's row, so the page header is
                // built for the row that continues here.
                put(header->items, band.row, y_);
                y_ += header->height;
            }
        }

        // Settles the page first, then the height on it, then places the band in as many parts as
        // it takes. The band is a copy of its own, since splitting cuts it down.
        void place(Band band, double following)
        {
            PageBuild* page = &pages_.back();
            if (pendingBreak_ || (band.newPageBefore && page->hasBody)) {
                continueOnNewPage(band);
                // Fetched again because adding a page can move the vector's elements.
                page = &pages_.back();
            }
            // The cap makes a band taller than a page ask for a whole one, so it starts on a new
            // page if this one is in use. With the footer at 732 and y_ at 600, a band of 100 that
            // must stay with a next one of 40 needs 740 and moves on, though it would fit alone.
            // The 0.01 absorbs rounding.
            const double needed = std::min(band.height + following, footerTop_ - bodyTop_);
            if (page->hasBody && y_ + needed > footerTop_ + 0.01) {
                continueOnNewPage(band);
                page = &pages_.back();
            }
            // Recorded only after the page is settled, so the mark has the page where the band
            // starts, counted from 0.
            for (auto& [level, caption] : band.groupStarts)
                marks_.push_back(GroupMark { level, caption, static_cast<int>(pages_.size()) - 1 });
            // Moves the band down to end at the footer, for example to 682 for a height of 50 and
            // a footer at 732. It never moves up over what is already placed.
            if (band.atPageBottom)
                y_ = std::max(y_, footerTop_ - band.height);
            // Read before the loop, because split does not pass this flag on to the rest. It is
            // applied after the loop, because each new page clears pendingBreak_.
            const bool newPageAfter = band.newPageAfter;
            for (;;) {
                if (y_ + band.height <= footerTop_ + 0.01) {
                    put(band.items, band.row, y_);
                    y_ += band.height;
                    break;
                }
                // Taller than what is left of a fresh page: split it.
                Band rest = split(band, footerTop_ - y_);
                put(band.items, band.row, y_);
                // Must be set before the next call, which takes the headers to repeat from the
                // rest. Without repeated headers, a band of 1500 on bodies of 660 is placed as
                // 660, 660 and 180.
                rest.repeatHeaders = band.repeatHeaders;
                continueOnNewPage(rest);
                band = std::move(rest);
            }
            if (newPageAfter)
                pendingBreak_ = true;
        }

        // Keeps in band what fits into `available` points and returns the rest as a
        // band of its own, its items moved up by what was placed.
        static Band split(Band& band, double available)
        {
            Band rest;
            rest.row = band.row;
            std::vector<PageItem> kept;
            for (PageItem& item : band.items) {
                if (item.rect.bottom() <= available + 0.01) {
                    kept.push_back(item);
                    continue;
                }
                if (item.kind != PageItem::Kind::Text && item.rect.top() < available) {
                    // Lines and boxes are not continued: they end with the page.
                    item.rect.setBottom(available);
                    kept.push_back(item);
                    continue;
                }
                if (item.kind == PageItem::Kind::Text && item.lineHeight > 0 && item.rect.top() < available) {
                    // Only whole lines stay: with 100 points available, a top at 10 and lines of
                    // 12, 90 / 12 gives 7 lines. The 0.01 is a fraction of a line and saves one
                    // that misses by rounding only.
                    auto fit = static_cast<qsizetype>(
                        std::floor((available - item.rect.top()) / item.lineHeight + 0.01));
                    // A line taller than the page still has to be printed somewhere.
                    if (item.rect.top() <= 0.01)
                        fit = std::max<qsizetype>(fit, 1);
                    if (fit > 0) {
                        PageItem head = item;
                        head.lines = item.lines.mid(0, fit);
                        head.rect.setHeight(fit * item.lineHeight);
                        kept.push_back(head);
                        item.lines = item.lines.mid(fit);
                        // The remaining lines are set to begin at the cut, so the shift below
                        // brings them to the top of the rest.
                        item.rect = QRectF(
                            item.rect.x(), available, item.rect.width(), item.lines.size() * item.lineHeight);
                    }
                }
                // With 100 points available, an item at 130 moves to 30 and keeps its distance
                // from the others. A text at 95 with no line that fits moves up by only 95, to 0,
                // and not above the top.
                item.rect.translate(0, -std::min(available, item.rect.top()));
                rest.items.push_back(item);
            }
            rest.height = 0;
            for (const PageItem& item : rest.items)
                rest.height = std::max(rest.height, item.rect.bottom());
            // Empty space at the bottom of the band counts too: a band of 300 cut at 100 leaves at
            // least 200, even if no item is left.
            rest.height = std::max(rest.height, band.height - available);
            band.items = std::move(kept);
            band.height = available;
            return rest;
        }

        // Items come with positions relative to their band; the copies stored on the page are
        // relative to the paper. A negative row leaves the page's first and last row as they were.
        void put(const std::vector<PageItem>& items, int row, double y)
        {
            PageBuild& page = pages_.back();
            for (PageItem item : items) {
                item.rect.translate(left_, y);
                page.items.push_back(item);
            }
            page.hasBody = true;
            if (row >= 0) {
                if (page.firstRow < 0)
                    page.firstRow = row;
                page.lastRow = row;
            }
        }

        RenderedReport finish()
        {
            const Design& design = data_.design();
            RenderedReport report;
            report.title = design.title;
            report.pageSize = pageSize_;
            report.groups = marks_;
            // Counted in a pass of its own, because the first page of a segment already needs the
            // total. A number reset at the end of the report leaves a last segment of size 0,
            // which no page looks up.
            std::vector<int> segmentSizes(static_cast<std::size_t>(segment_ + 1), 0);
            for (const PageBuild& page : pages_)
                ++segmentSizes[static_cast<std::size_t>(page.segment)];
            int previousRow = data_.rows().empty() ? -1 : 0;
            int previousSegment = -1;
            int pageInSegment = 0;
            const int all = static_cast<int>(data_.rows().size());
            for (const PageBuild& page : pages_) {
                // Pages in segments 0, 0, 1 become 1 of 2, 2 of 2 and 1 of 1.
                pageInSegment = page.segment == previousSegment ? pageInSegment + 1 : 1;
                previousSegment = page.segment;
                const PagePosition position { pageInSegment,
                    segmentSizes[static_cast<std::size_t>(page.segment)] };
                // The header shows the first row of the page and the footer the last one. A page
                // without rows carries on with the last row of the page before, or with row 0 if
                // it is the first; -1 remains only when the data is empty.
                const int headerRow = page.firstRow >= 0 ? page.firstRow : previousRow;
                const int footerRow = page.lastRow >= 0 ? page.lastRow : headerRow;
                previousRow = footerRow;
                RenderedPage rendered;
                const RowContext headerContext(data_, headerRow, 0, all, position);
                if (std::optional<Band> header
                    = buildBand(design.pageHeader, QStringLiteral("Page Header"), headerContext, false)) {
                    // The page header gives its data once, from the first page, and not again for
                    // each page.
                    if (report.pages.empty())
                        report.dataLines.push_back(header->data);
                    addAt(rendered, header->items, top_);
                }
                rendered.items.insert(rendered.items.end(), page.items.begin(), page.items.end());
                const RowContext footerContext(data_, footerRow, 0, all, position);
                // Always placed at the foot of the page, however little of the body is filled.
                if (std::optional<Band> footer
                    = buildBand(design.pageFooter, QStringLiteral("Page Footer"), footerContext, false))
                    addAt(rendered, footer->items, footerTop_);
                report.pages.push_back(std::move(rendered));
            }
            return report;
        }

        void addAt(RenderedPage& page, const std::vector<PageItem>& items, double y) const
        {
            for (PageItem item : items) {
                item.rect.translate(left_, y);
                page.items.push_back(item);
            }
        }

        ReportData& data_;
        QSizeF pageSize_;
        double left_ = 0;
        double top_ = 0;
        double bodyTop_ = 0;
        double footerTop_ = 0;
        std::vector<PageBuild> pages_;
        std::vector<GroupMark> marks_;
        int segment_ = 0;
        double y_ = 0;
        // A break that is due but waits for the next band; newPage clears it.
        bool pendingBreak_ = false;
    };

}

RenderedReport paginate(ReportData& data, std::vector<BandEntry> entries, const PageSpec& page)
{
    // Copied before the entries are moved into run. Taking the data from the entries and not from
    // the pages gives one line per band, whether it was split over pages or its header repeated.
    // These lines follow the page header's line that finish may have added.
    std::vector<DataLine> body;
    for (const BandEntry& entry : entries) {
        if (entry.kind == BandEntry::Kind::Band)
            body.push_back(entry.band.data);
    }
    RenderedReport report = Paginator(data, page).run(std::move(entries));
    report.dataLines.insert(report.dataLines.end(), body.begin(), body.end());
    return report;
}

}

/*
 * Turns the sections of a design into printable bands. bodyBands first works out from the group
 * keys where groups begin and end, then walks the rows once and has buildBand evaluate each
 * section that is due, with the row and the range of rows its formulas work on. Each band carries
 * page items in points, the same values as data cells for the exports, and what the page layout
 * needs later: group starts, headers to repeat and break flags. The entries come out in print
 * order, so the order of the add calls is the order on paper.
 */
#include "platform/report/Bands.h"

#include "platform/report/Code128.h"
#include "platform/report/FormulaFunctions.h"
#include "platform/report/RtfText.h"
#include "platform/report/TextMeasure.h"

namespace report {

namespace {

    QRectF toPoints(const QRectF& millimetres)
    {
        return QRectF(millimetres.x() * kPointsPerMillimetre, millimetres.y() * kPointsPerMillimetre,
            millimetres.width() * kPointsPerMillimetre, millimetres.height() * kPointsPerMillimetre);
    }

    QString formatValue(
        const Value& value, const ReportObject& object, const RowContext& context, const QString& place)
    {
        const ValueFormat& format = object.format;
        const FormatSettings& settings = context.formatSettings();
        switch (value.type()) {
        case Value::Type::Number: {
            const int decimals = format.decimals.value_or(2);
            // The test is made on the rounded value: 0.004 at 2 decimals rounds to 0 and prints
            // blank, while 0.005 rounds to 0.01 and prints.
            if (format.blankWhenZero && roundHalfAway(value.asNumber(), decimals) == 0)
                return {};
            return formatNumber(value.asNumber(), decimals,
                format.thousands ? settings.thousandsSeparator : QString(), settings.decimalSeparator);
        }
        case Value::Type::Date:
            return value.asDate().toString(
                format.dateFormat.isEmpty() ? settings.shortDateFormat : format.dateFormat);
        case Value::Type::String:
            // The tree is set only where the design gives a richText formula, so a plain string
            // costs no evaluation. The formula is evaluated for the current row, so one field can
            // hold RTF in some rows and plain text in others.
            if (format.richText.tree && context.evaluateFormula(format.richText, place).asBoolean())
                return rtfToPlainText(value.asString());
            return value.asString();
        default:
            return defaultText(value, settings);
        }
    }

    // The name a value goes by in the data exports.
    QString cellName(const ReportObject& object, int index)
    {
        if (!object.name.isEmpty())
            return object.name;
        // An unnamed object whose value is a single field, formula or parameter takes that name. A
        // computed value has no name of its own and gets its position instead, such as "Field3".
        if (object.value.tree) {
            const FormulaNode& root = *object.value.tree;
            if (root.kind == NodeKind::Field)
                return root.member;
            if (root.kind == NodeKind::FormulaRef || root.kind == NodeKind::Parameter)
                return root.name;
        }
        return (object.kind == ObjectKind::Text ? QStringLiteral("Text") : QStringLiteral("Field"))
            + QString::number(index);
    }

    PageItem textItem(const ReportObject& object, const QRectF& rect, const QString& text, bool grow)
    {
        PageItem item;
        item.kind = PageItem::Kind::Text;
        item.font = object.font;
        item.align = object.align;
        item.lineHeight = lineHeight(object.font);
        item.lines = printedLines(text, object.font, rect.width(), rect.height(), grow);
        item.rect = rect;
        // The height only grows: text shorter than the designed rectangle keeps the designed
        // height.
        if (grow)
            item.rect.setHeight(std::max(rect.height(), item.lines.size() * item.lineHeight));
        return item;
    }

}

std::optional<Band> buildBand(
    const Section& section, const QString& name, const RowContext& context, bool allowGrowth)
{
    // This test comes before the suppression formula, so a section without height evaluates
    // nothing.
    if (section.height <= 0)
        return std::nullopt;
    if (context.evaluateFormula(section.suppressIf, name).asBoolean())
        return std::nullopt;
    Band band;
    band.section = name;
    band.height = section.height * kPointsPerMillimetre;
    band.newPageBefore = section.newPageBefore;
    band.newPageAfter = section.newPageAfter;
    band.atPageBottom = section.atPageBottom;
    band.data.section = name;

    // Growth of each growing object: objects starting at or below its bottom move down by it.
    std::vector<std::pair<double, double>> growth; // (original bottom, growth)
    int index = 0;
    for (const ReportObject& object : section.objects) {
        // Suppressed objects are counted too, so an object keeps its number in error messages and
        // in names like "Field3" whichever of its neighbours print.
        ++index;
        const QString place = QStringLiteral("%1, object %2").arg(name).arg(index);
        if (context.evaluateFormula(object.suppressIf, place).asBoolean())
            continue;
        const QRectF rect = toPoints(object.rect);
        PageItem item;
        switch (object.kind) {
        case ObjectKind::Text:
        case ObjectKind::Field: {
            const Value value
                = object.kind == ObjectKind::Field ? context.evaluateFormula(object.value, place) : Value();
            const QString text
                = object.kind == ObjectKind::Field ? formatValue(value, object, context, place) : object.text;
            const bool grow = allowGrowth && object.canGrow;
            item = textItem(object, rect, text, grow);
            // The designed bottom is stored, not the grown one, because the shifts below compare
            // it with the designed tops of the other objects.
            if (grow && item.rect.height() > rect.height())
                growth.emplace_back(rect.bottom(), item.rect.height() - rect.height());
            // Only texts and fields become data cells. A field also passes on its typed value,
            // from which the worksheet export tells numbers from labels; a text object passes an
            // empty QVariant.
            band.data.cells.push_back(DataCell { cellName(object, index), text,
                object.kind == ObjectKind::Field ? value.toVariant() : QVariant(), rect.x() });
            break;
        }
        case ObjectKind::Line:
        case ObjectKind::Box:
            item.kind = object.kind == ObjectKind::Line ? PageItem::Kind::Line : PageItem::Kind::Box;
            item.rect = rect;
            item.lineWidth = object.lineWidth;
            item.fill = object.fill;
            break;
        case ObjectKind::Barcode: {
            const Value value = context.evaluateFormula(object.value, place);
            const QString framed
                = value.isString() ? value.asString() : defaultText(value, context.formatSettings());
            item.kind = PageItem::Kind::Barcode;
            item.rect = rect;
            // Text without a valid Code 128 frame gives no modules. The item is still added, with
            // its rectangle but without bars.
            item.modules = code128Modules(framed);
            item.font = object.font;
            if (object.showText)
                item.caption = code128Content(framed);
            break;
        }
        }
        band.items.push_back(item);
    }
    double totalGrowth = 0;
    for (PageItem& item : band.items) {
        double shift = 0;
        for (const auto& [bottom, grown] : growth) {
            // The margin of 0.01 point lets an object that begins where another ends count as
            // below it, even if the conversion from millimetres rounds the two edges differently.
            if (item.rect.top() >= bottom - 0.01)
                shift = std::max(shift, grown);
        }
        item.rect.translate(0, shift);
    }
    for (const auto& [bottom, grown] : growth)
        totalGrowth = std::max(totalGrowth, grown);
    // Items that reach past the designed height also stretch the band: with a height of 20 and an
    // item ending at 33, at least 13 points are added. Where growth is not allowed the sum is
    // dropped and the band keeps its designed height.
    for (const PageItem& item : band.items)
        totalGrowth = std::max(totalGrowth, item.rect.bottom() - band.height);
    band.height += std::max(0.0, allowGrowth ? totalGrowth : 0.0);
    // The exports list values from left to right. The stable sort keeps cells with the same x in
    // design order.
    std::stable_sort(band.data.cells.begin(), band.data.cells.end(),
        [](const DataCell& a, const DataCell& b) { return a.x < b.x; });
    return band;
}

// Works in three steps: the outermost group level that changes at each row, the end row of each
// group, then the bands themselves. Row ranges are half-open, so a range from 2 to 5 covers rows
// 2, 3 and 4.
std::vector<BandEntry> bodyBands(ReportData& data)
{
    const Design& design = data.design();
    const int rowCount = static_cast<int>(data.rows().size());
    const int levels = static_cast<int>(design.groups.size());
    std::vector<BandEntry> entries;
    // Groups started whose first band is still to come (a suppressed header
    // hands its start on to the next band printed).
    std::vector<std::pair<int, QString>> pendingStarts;
    // The headers of the open groups that repeat on each page, by level.
    std::vector<std::shared_ptr<const Band>> repeating(static_cast<std::size_t>(levels));
    const auto add = [&](const Section& section, const QString& name, int row, int scopeBegin, int scopeEnd,
                         bool keepWithNext) -> const Band* {
        const RowContext context(data, row, scopeBegin, scopeEnd);
        std::optional<Band> band = buildBand(section, name, context, true);
        // A suppressed section leaves pendingStarts untouched, so the group starts wait for the
        // next band that does print.
        if (!band)
            return nullptr;
        band->row = row;
        band->keepWithNext = keepWithNext;
        band->groupStarts = std::move(pendingStarts);
        // A moved-from vector has no specified content, so it is cleared before it is filled
        // again.
        pendingStarts.clear();
        for (const auto& header : repeating) {
            if (header)
                band->repeatHeaders.push_back(header);
        }
        entries.push_back(BandEntry { BandEntry::Kind::Band, std::move(*band) });
        // The pointer aims into entries and holds only until the next push_back; callers must copy
        // what they want to keep.
        return &entries.back().band;
    };
    const auto breakEntry = [&](BandEntry::Kind kind) { entries.push_back(BandEntry { kind, Band() }); };

    // Where each group instance of each level ends: a group changes when its
    // key or the key of any group above it changes.
    std::vector<std::vector<int>> groupEnd(
        static_cast<std::size_t>(levels), std::vector<int>(rowCount, rowCount));
    std::vector<int> firstChange(
        static_cast<std::size_t>(rowCount), 0); // lowest level that starts at the row
    // Row 0 keeps the value 0, so all groups start there. With two groups, a row where only the
    // inner key differs gets 1, and a row equal to the one before gets 2, which starts none.
    for (int row = 1; row < rowCount; ++row) {
        int level = levels;
        for (int g = 0; g < levels; ++g) {
            if (!valuesEqual(data.groupKeys(row)[g], data.groupKeys(row - 1)[g])) {
                level = g;
                break;
            }
        }
        firstChange[row] = level;
    }
    // Runs backwards, so the end of a group is known before its rows are reached. With one group
    // and keys A, A, B, firstChange is 0, 1, 0 and groupEnd becomes 2, 2, 3.
    for (int g = 0; g < levels; ++g) {
        int end = rowCount;
        for (int row = rowCount - 1; row >= 0; --row) {
            groupEnd[g][row] = end;
            if (firstChange[row] <= g)
                end = row;
        }
    }

    // A report without rows still prints its header and footer, evaluated with row -1 and an empty
    // range.
    add(design.reportHeader, QStringLiteral("Report Header"), rowCount > 0 ? 0 : -1, 0, rowCount, false);
    for (int row = 0; row < rowCount; ++row) {
        const int level = firstChange[row];
        for (int g = level; g < levels; ++g) {
            const Group& group = design.groups[g];
            // A page number reset takes precedence over a plain page break. The first row asks for
            // neither, since no group stands before it.
            if (row > 0 && group.resetPageNumber)
                breakEntry(BandEntry::Kind::PageNumberReset);
            else if (row > 0 && group.newPage)
                breakEntry(BandEntry::Kind::PageBreak);
            // Headers stored at this level and deeper belong to groups that have ended; left in
            // place, they would be repeated above bands of the new group.
            for (int inner = g; inner < levels; ++inner)
                repeating[static_cast<std::size_t>(inner)].reset();
            pendingStarts.emplace_back(g, data.groupKeys(row)[g].asString());
            // The header gets the range of its whole group, including rows not printed yet, so its
            // formulas can work on the complete group.
            const Band* header = add(
                group.header, QStringLiteral("Group Header %1").arg(g + 1), row, row, groupEnd[g][row], true);
            if (header != nullptr && group.repeatHeader) {
                // A copy is needed because header points into entries, which moves as it grows.
                // Its own repeatHeaders are cleared because each later band already lists the open
                // headers of all levels.
                auto repeated = std::make_shared<Band>(*header);
                repeated->repeatHeaders.clear();
                repeated->keepWithNext = false;
                // A repeated header is part of the page, not a new line of data.
                repeated->data.cells.clear();
                repeating[static_cast<std::size_t>(g)] = repeated;
            }
        }
        add(design.details, QStringLiteral("Details"), row, 0, rowCount, false);
        const bool last = row + 1 == rowCount;
        // The groups to close are those that start anew at the next row, innermost first; after
        // the last row all of them close.
        const int closing = last ? 0 : firstChange[row + 1];
        for (int g = levels - 1; g >= closing; --g) {
            // Walks back to the row where this group began. With firstChange 0, 1, 0 the outer
            // footer after row 1 goes back to row 0 and gets the range 0 to 2.
            int begin = row;
            while (begin > 0 && firstChange[begin] > g)
                --begin;
            add(design.groups[g].footer, QStringLiteral("Group Footer %1").arg(g + 1), row, begin, row + 1,
                false);
            repeating[static_cast<std::size_t>(g)].reset();
        }
    }
    add(design.reportFooter, QStringLiteral("Report Footer"), rowCount > 0 ? rowCount - 1 : -1, 0, rowCount,
        false);
    return entries;
}

}

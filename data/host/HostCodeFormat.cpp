/*
 * Turns segment lengths and separators into edit masks, code lengths and key positions.
 * BuildCodeMasks drives the rest, handing each format to the mask and range builders together with
 * its stored key width. Segments are numbered from 1 throughout, and the key is taken as
 * right-justified, so lengths are subtracted from the width and the first segment absorbs what is
 * left over.
 */
#include "data/host/HostCodeFormat.h"

namespace {

// A count below 0, which arises when the segments are longer than the key, gives no places.
QString places(int count) { return QString(qMax(0, count), QLatin1Char('A')); }

const QString maskEnd = QStringLiteral(";0;_");

// The mask escapes a separator with a backslash so that it is shown as a
// literal and never stored with the code.
QString literal(const QString& separator) { return QLatin1Char('\\') + separator; }

} // namespace

// Segments outside the format count as length 0, so callers can sum or test fixed segment numbers
// without checking how many there are.
int CodeSegmentFormat::length(int segment) const
{
    return segment >= 1 && segment <= lengths.size() ? lengths.at(segment - 1) : 0;
}

QString CodeSegmentFormat::separator(int segment) const
{
    return segment >= 1 && segment <= separators.size() ? separators.at(segment - 1) : QString();
}

int CodeSegmentFormat::lengthSum(int first, int last) const
{
    int sum = 0;
    for (int i = first; i <= last; ++i)
        sum += length(i);
    return sum;
}

void normaliseFirstSegment(CodeSegmentFormat& format, int replacement)
{
    if (!format.lengths.isEmpty() && format.lengths.first() == 0)
        format.lengths.first() = replacement;
}

// For width 10, lengths 2 and 4 and separator "-", the mask has 10 - 4 = 6 places, an escaped "-",
// then 4 places. The first part takes all the remaining width rather than its own length, so the
// mask covers the whole stored key, leading blanks included.
QString CodeEditMask(const CodeSegmentFormat& format, int width, int widthWithoutSegments)
{
    // Stops at the last segment in use, so trailing segments of length 0 add no separators.
    int last = 0;
    for (int i = 2; i <= format.segmentCount(); ++i)
        if (format.length(i) != 0)
            last = i;
    if (last == 0)
        return places(widthWithoutSegments) + maskEnd;
    QString mask = places(width - format.lengthSum(2, last));
    for (int i = 2; i <= last; ++i)
        mask += literal(format.separator(i - 1)) + places(format.length(i));
    return mask + maskEnd;
}

QString GLAccountEditMask(const CodeSegmentFormat& gl)
{
    // The deepest prefix level with a length decides how many are shown.
    const int usedPrefixes = gl.length(3) != 0 ? 3 : gl.length(2) != 0 ? 2 : gl.length(1) != 0 ? 1 : 0;
    QString mask;
    if (usedPrefixes > 0) {
        // With lengths 2, 3, 0, 4 and 2, two levels are in use and the first part gets 25 - 3 - 4
        // - 2 = 16 places. The parts of 3, 4 and 2 then follow, which brings the total back to 25.
        mask = places(GLAccountKeyWidth - gl.lengthSum(2, usedPrefixes) - gl.length(4) - gl.length(5));
        for (int i = 2; i <= usedPrefixes; ++i)
            mask += literal(gl.separator(i - 1)) + places(gl.length(i));
        mask += literal(gl.separator(usedPrefixes)) + places(gl.length(4));
    } else {
        // Without prefixes the base takes all the width the sub-account leaves.
        mask = places(GLAccountKeyWidth - gl.length(5));
    }
    if (gl.length(5) != 0)
        mask += QStringLiteral("\\.") + places(gl.length(5));
    return mask + maskEnd;
}

QString GLBaseEditMask(const CodeSegmentFormat& gl)
{
    QString mask = places(GLBaseKeyWidth - gl.length(5));
    if (gl.length(5) != 0)
        mask += QStringLiteral("\\.") + places(gl.length(5));
    return mask + maskEnd;
}

// The widths 22 and 20 match those FormatGLPrefix pads to, so mask and key line up.
QString GLPrefixEditMask(const CodeSegmentFormat& gl)
{
    if (gl.length(3) != 0)
        return places(22 - gl.length(2) - gl.length(3)) + literal(gl.separator(1)) + places(gl.length(2))
            + literal(gl.separator(2)) + places(gl.length(3)) + maskEnd;
    if (gl.length(2) != 0)
        return places(20 - gl.length(2)) + literal(gl.separator(1)) + places(gl.length(2)) + maskEnd;
    return {};
}

QStringList SegmentRanges(const CodeSegmentFormat& format, int width)
{
    const int n = format.segmentCount();
    QStringList ranges;
    for (int i = 1; i <= n; ++i) {
        // Counts back from the right end of the key. For width 10 and lengths 2 and 4, the first
        // segment is "[5 to 6]" and the second "[7 to 10]".
        const int first = width + 1 - format.lengthSum(i, n);
        // For the last segment the sum runs over an empty range and is 0, so it ends at the full
        // width.
        const int last = width - format.lengthSum(i + 1, n);
        ranges << QStringLiteral("[%1 to %2]").arg(first).arg(last);
    }
    return ranges;
}

QString HostTerm(const QString& text, const QString& fallback)
{
    const QString term = text.isEmpty() ? fallback : text;
    if (term.isEmpty())
        return term;
    return term.left(1).toUpper() + term.mid(1).toLower();
}

// First segments must be normalised beforehand: a first length still at 0 would be missing from
// the total lengths and ranges.
HostCodeMasks BuildCodeMasks(const HostCodeFormats& formats)
{
    const CodeSegmentFormat& job = formats.job;
    const CodeSegmentFormat& cost = formats.costCode;
    const CodeSegmentFormat& equip = formats.equipment;
    const CodeSegmentFormat& eqCost = formats.eqCostCode;
    const CodeSegmentFormat& gl = formats.glAccount;

    HostCodeMasks masks;
    masks.JobEditMask = CodeEditMask(job, JobKeyWidth, JobKeyWidth);
    // The host shows a cost code without segments in fifteen places, not twelve.
    masks.CostCodeEditMask = CodeEditMask(cost, CostCodeKeyWidth, 15);
    masks.EquipEditMask = CodeEditMask(equip, EquipmentKeyWidth, EquipmentKeyWidth);
    masks.EqCostCodeEditMask = CodeEditMask(eqCost, EqCostCodeKeyWidth, EqCostCodeKeyWidth);
    masks.GLAccountEditMask = GLAccountEditMask(gl);
    masks.GLBaseEditMask = GLBaseEditMask(gl);
    masks.GLPrefixEditMask = GLPrefixEditMask(gl);

    // The later segments in full plus at least one character of the first: lengths 2 and 4 give 5.
    masks.JobCodeMinLength = job.lengthSum(2, 3) + 1;
    masks.CostCodeMinLength = cost.lengthSum(2, 4) + 1;

    masks.JobSegmentLengths = job.lengths;
    masks.CostCodeSegmentLengths = cost.lengths;
    masks.EquipSegmentLengths = equip.lengths;
    masks.EqCostCodeSegmentLengths = eqCost.lengths;
    masks.GLSegmentLengths = gl.lengths;
    masks.JobCodeLength = job.lengthSum(1, 3);
    masks.CostCodeLength = cost.lengthSum(1, 4);
    masks.EquipCodeLength = equip.lengthSum(1, 3);
    masks.EqCostCodeLength = eqCost.lengthSum(1, 4);
    masks.GLAccountLength = gl.lengthSum(1, 5);
    // The base length includes the sub-account, segments 4 and 5.
    masks.GLBaseLength = gl.lengthSum(4, 5);

    masks.CodeDisplayWidth.job = masks.JobCodeLength + 4;
    masks.CodeDisplayWidth.costCode = masks.CostCodeLength + 3;
    masks.CodeDisplayWidth.equipment = masks.EquipCodeLength + 2;
    masks.CodeDisplayWidth.eqCostCode = masks.EqCostCodeLength + 3;
    masks.CodeDisplayWidth.glAccount = masks.GLAccountLength + 4;

    masks.JobSegmentRanges = SegmentRanges(job, JobKeyWidth);
    masks.CostCodeSegmentRanges = SegmentRanges(cost, CostCodeKeyWidth);
    masks.EquipSegmentRanges = SegmentRanges(equip, EquipmentKeyWidth);
    masks.EqCostCodeSegmentRanges = SegmentRanges(eqCost, EqCostCodeKeyWidth);
    masks.GLSegmentRanges = SegmentRanges(gl, GLAccountKeyWidth);
    return masks;
}

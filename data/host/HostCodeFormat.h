#pragma once
// data/host: the bridge to the host accounting suite. The host keys its
// ledgers by codes stored right-justified in fixed widths; this unit turns
// the host's code formats (segment lengths and separators, read once by the
// bridge) into what the screens and reports need: edit masks, minimum and
// total lengths, display widths and the character ranges of each segment in
// the stored key. Everything here is a pure function of the formats.

#include <QList>
#include <QString>
#include <QStringList>

// One code format: L1..Ln and the separators after each segment (empty for
// none). A first length of 0 has already been replaced by the stored width
// where the host demands it (see normaliseFirstSegment).
struct CodeSegmentFormat {
    QList<int> lengths;
    QStringList separators;

    // Li for i from 1; 0 for a segment the format does not have.
    int length(int segment) const;
    // The separator after segment i (from 1); empty when none.
    QString separator(int segment) const;
    // Sum of Li for i in [first, last]; 0 when the range is empty.
    int lengthSum(int first, int last) const;
    int segmentCount() const { return int(lengths.size()); }
};

// The host's code formats and upper-case flags (HostCodeFormat).
struct HostCodeFormats {
    CodeSegmentFormat glAccount;  // 5 segments: prefix levels A-C, base, sub-account
    CodeSegmentFormat job;        // 3
    CodeSegmentFormat costCode;   // 4
    CodeSegmentFormat equipment;  // 3
    CodeSegmentFormat eqCostCode; // 4
    bool vendorUpper = false;
    bool jobUpper = false;
    bool extraUpper = false;
    bool costCodeUpper = false;
    bool categoryUpper = false;
    bool equipmentUpper = false;
    bool eqCostCodeUpper = false;
    bool taxGroupUpper = false;
};

// Stored widths of the right-justified host keys.
inline constexpr int JobKeyWidth = 10;
inline constexpr int CostCodeKeyWidth = 12;
inline constexpr int EquipmentKeyWidth = 10;
inline constexpr int EqCostCodeKeyWidth = 12;
inline constexpr int GLAccountKeyWidth = 25;
inline constexpr int GLBaseKeyWidth = 10;

// Replaces a first segment length of 0 by replacement (10 for jobs and
// equipment, 12 for cost codes and equipment cost codes): the host then keeps
// the whole code in one segment.
void normaliseFirstSegment(CodeSegmentFormat& format, int replacement);

// Edit mask of a code of width W: with k the highest segment from 2 whose
// length is not 0, (W - L2..Lk) places, then per segment 2..k an escaped
// separator and Li places, then ";0;_". Without such a segment the mask is
// widthWithoutSegments places and ";0;_" (the cost code uses 15 there).
QString CodeEditMask(const CodeSegmentFormat& format, int width, int widthWithoutSegments);

// GL account mask (width 25) built from the prefix levels in use, the base and
// the sub-account; GL base mask (width 10); GL prefix mask (22 or 20 places, or
// empty when only level A or none is in use).
QString GLAccountEditMask(const CodeSegmentFormat& gl);
QString GLBaseEditMask(const CodeSegmentFormat& gl);
QString GLPrefixEditMask(const CodeSegmentFormat& gl);

// "[first to last]" per segment: the character positions each segment takes in
// the key right-justified to width.
QStringList SegmentRanges(const CodeSegmentFormat& format, int width);

// A host term for display: the text, or fallback when empty, with its first
// character upper-cased and the rest lower-cased ("COST CODE" -> "Cost code").
QString HostTerm(const QString& text, const QString& fallback);

// Everything the bridge derives from the formats (BuildCodeMasks).
struct HostCodeMasks {
    QString JobEditMask;
    QString CostCodeEditMask;
    QString EquipEditMask;
    QString EqCostCodeEditMask;
    QString GLAccountEditMask;
    QString GLBaseEditMask;
    QString GLPrefixEditMask;
    int JobCodeMinLength = 0;
    int CostCodeMinLength = 0;
    QList<int> JobSegmentLengths;
    QList<int> CostCodeSegmentLengths;
    QList<int> EquipSegmentLengths;
    QList<int> EqCostCodeSegmentLengths;
    QList<int> GLSegmentLengths;
    int JobCodeLength = 0;
    int CostCodeLength = 0;
    int EquipCodeLength = 0;
    int EqCostCodeLength = 0;
    int GLAccountLength = 0;
    int GLBaseLength = 0;
    struct {
        int job = 0;
        int costCode = 0;
        int equipment = 0;
        int eqCostCode = 0;
        int glAccount = 0;
    } CodeDisplayWidth;
    QStringList JobSegmentRanges;
    QStringList CostCodeSegmentRanges;
    QStringList EquipSegmentRanges;
    QStringList EqCostCodeSegmentRanges;
    QStringList GLSegmentRanges;
};

// Masks, lengths, widths and ranges of formats (whose first segments are
// already normalised).
HostCodeMasks BuildCodeMasks(const HostCodeFormats& formats);

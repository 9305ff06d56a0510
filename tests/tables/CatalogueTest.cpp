/*
 * Holds the expected extent, field count and file name of the table definitions and compares the
 * compiled ones with them. The first test walks the catalogue, looks up each definition by name
 * and passes it to checkLayout() and checkFile(), then walks the compiled definitions to find any
 * the catalogue lacks. checkLayout() asks typeFault() about each field and sharesBitByte() about
 * each overlapping pair. The second test puts a definition kept apart from the others through the
 * same two checks. Most checks are EXPECTs, so one run can report many faults.
 */
#include <map>
#include <set>
#include <vector>

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

// The check of every compiled definition against the catalogue of layouts:
// extent and field count, numbering, overlaps, the types a field may combine,
// the files. A definition that is not there yet is reported by name.

namespace {

// One expected layout. The name joins the tables here: the same spelling is the key in hostFiles
// and ownFileExceptions and the argument of findDefinition().
struct CatalogueEntry {
    const char* name;
    // Where the record ends, in the same measure as a field's offset plus length; checkLayout()
    // relies on that for memos.
    int extent;
    // Together with the numbering check this fixes the numbers themselves: a count of 4 means
    // fields numbered 1, 2, 3 and 4.
    int fieldCount;
};

// A layout change in a definition needs the same change here, and a row added or removed also
// needs the count in the first test changed. Tables that share a layout still have a row each, as
// MASTER_APM_R1 and NEW_API_R1 do with 570 and 56.
const CatalogueEntry catalogue[] = {
    { "APCTL", 16, 4 },
    { "USERLOCKS", 53, 4 },
    { "MASTER_JCM_H2", 1660, 84 },
    { "MASTER_JCM_R1", 4882, 439 },
    { "MASTER_JCM_R2", 1587, 192 },
    { "MASTER_JCM_R3", 1628, 204 },
    { "MASTER_JCM_R4", 710, 87 },
    { "MASTER_JCM_R12", 2691, 172 },
    { "MASTER_JCM_R13", 1309, 40 },
    { "MASTER_JCM_R14", 1274, 30 },
    { "MASTER_JCM_R15", 127, 15 },
    { "MASTER_JCM_R16", 332, 40 },
    { "MASTER_JCM_R17", 173, 12 },
    { "POEXTRA", 22, 2 },
    { "MASTER_GLM_R1", 1395, 172 },
    { "MASTER_GLM_R3", 2840, 406 },
    { "MASTER_GLM_R4", 2870, 407 },
    { "MASTER_GLM_R5", 2904, 409 },
    { "MASTER_GLM_R6", 94, 14 },
    { "MASTER_GLM_H1", 2729, 410 },
    { "MASTER_TXM_R1", 155, 16 },
    { "MASTER_TXM_R2", 664, 98 },
    { "MASTER_ABM_R2", 783, 32 },
    { "NEW_API_R1", 570, 56 },
    { "MASTER_APM_R1", 570, 56 },
    { "MASTER_APM_R9", 1316, 125 },
    { "MASTER_APM_R12", 71, 5 },
    { "MASTER_APM_H2", 418, 192 },
    { "BILLED_BLI_R1", 1014, 63 },
    { "BILLED_BLI_R8", 1259, 34 },
    { "STANDARD_BLS_R4", 1184, 20 },
    { "MASTER_EQM_R1", 2444, 70 },
    { "MASTER_EQM_R3", 304, 34 },
    { "MASTER_EQM_H2", 1775, 69 },
    { "STANDARD_EQS_R1", 163, 14 },
    { "STANDARD_EQS_R14", 123, 8 },
    { "STANDARD_EQS_H1", 1, 1 },
    { "PARTS", 378, 45 },
    { "LOCITEMS", 60, 6 },
    { "USERCURR", 28, 3 },
    { "USERPOST", 60, 20 },
    { "RMENU", 286, 6 },
    { "CONTROL", 1634, 72 },
    { "POCTRL", 280, 48 },
    { "POEMAIL", 1750, 7 },
    { "SYSJRNLS", 154, 2 },
    { "ICCAT", 125, 6 },
    { "USERS", 872, 39 },
    { "USERGROUP", 130, 121 },
    { "SYSDESC", 1569, 105 },
    { "APVSHIPTO", 457, 15 },
    { "ARINVSTD", 2313, 3 },
    { "ARTERMS", 15, 5 },
    { "ICJOBPRICING", 28, 3 },
    { "PODUSER1", 71, 2 },
    { "PODUSER2", 71, 2 },
    { "PORETRULE", 52, 6 },
    { "RECDELCOND", 32, 2 },
    { "WOOWED", 126, 11 },
    { "SMOWED", 55, 7 },
    { "IMPLINES", 2082, 4 },
    { "RECUSER1", 75, 2 },
    { "RECUSER2", 75, 2 },
    { "MCCURR", 43, 7 },
    { "MCCURRRT", 24, 7 },
    { "MCRATETY", 33, 2 },
    { "POAUTH", 90, 11 },
    { "POHEADER", 32861, 69 },
    { "PODETAIL", 2655, 75 },
    { "POHEADSD", 2763, 65 },
    { "POHMISC", 33, 3 },
    { "PODETSCR", 135, 11 },
    { "PODETNT", 2052, 2 },
    { "PODTATCH", 124, 2 },
    { "POHATCH", 134, 2 },
    { "POFOB", 21, 1 },
    { "POSHPVIA", 31, 1 },
    { "POVAR", 2396, 43 },
    { "POVARDET", 136, 20 },
    { "POVARDNT", 2070, 4 },
    { "POVATCH", 139, 3 },
    { "POVDATCH", 143, 4 },
    { "REQHEADER", 2325, 31 },
    { "REQDETAIL", 2961, 72 },
    { "REQCTRL", 266, 5 },
    { "REQDETNOTE", 2052, 2 },
    { "REQDETATTACH", 124, 2 },
    { "RECHEADER", 2342, 30 },
    { "RECTRANS", 2636, 64 },
    { "RECADDCHG", 294, 29 },
    { "RECDETAIL", 39, 5 },
    { "RECATCH", 130, 2 },
    { "RECTAX", 87, 8 },
    { "RAHEADER", 2695, 38 },
    { "RADETAIL", 2399, 38 },
    { "RACODE", 36, 3 },
    { "RADNOTE", 2052, 2 },
    { "RADATCH", 125, 2 },
    { "RAHATCH", 133, 2 },
    { "ADDCHG", 97, 6 },
    { "APINHEAD", 2437, 43 },
    { "APINTRANS", 655, 63 },
    { "APINADDCHG", 2139, 12 },
    { "APINDETAIL", 41, 4 },
    { "APINATCH", 147, 3 },
    { "INVTAX", 193, 16 },
    { "ITMMASTR", 2829, 51 },
    { "ITEMLOCS", 179, 21 },
    { "LOCATION", 263, 18 },
    { "ICCLASS", 126, 7 },
    { "UNITSOFM", 69, 6 },
    { "UOM", 18, 2 },
    { "ICSUPPITMS", 93, 12 },
    { "ICALTERN", 70, 3 },
    { "ICITMSET", 78, 4 },
    { "ICCONTRACT", 67, 7 },
    { "ICPRICECODE", 31, 2 },
    { "ICPRICELIST", 198, 25 },
    { "ICTRANS", 2501, 45 },
    { "ICTRANHIST", 2401, 37 },
    { "ICVTRANS", 101, 11 },
    { "ICISSUE", 2416, 32 },
    { "ICISSUESBTCH", 75, 9 },
    { "ICTFRS", 2284, 21 },
    { "ICTFRSBTCH", 65, 9 },
    { "ICRECPT", 2319, 25 },
    { "ICRECEIPTSBTCH", 75, 9 },
    { "PITEMLOC", 28, 3 },
    { "ITEMATCH", 141, 2 },
    { "HISTPOH", 2820, 64 },
    { "HISTPOD", 2623, 69 },
    { "HSTPODAT", 124, 2 },
    { "HSTPODNT", 2052, 2 },
    { "HSTPOVAR", 2377, 39 },
    { "HSTPOVD", 135, 19 },
    { "HSTRECH", 2296, 25 },
    { "HSTRECTR", 2551, 58 },
    { "HSTRECAD", 294, 29 },
    { "HSTRECD", 39, 5 },
    { "HSTRECAT", 130, 2 },
    { "HSTAPIH", 2437, 43 },
    { "HSTAPITR", 587, 58 },
    { "HSTAPIAD", 2139, 12 },
    { "HSTAPID", 41, 4 },
    { "HSTAPINAT", 147, 3 },
    { "BARCODE", 121, 3 },
    { "POADDCHG", 60, 4 },
    { "POSET", 36, 2 },
    { "POSETITM", 16, 2 },
    { "PPOHEADER", 692, 49 },
    { "PPODETAIL", 2415, 55 },
    { "MCCURRRH", 61, 6 },
    { "CURRENT_JCT_R1", 653, 71 },
    { "NEW_JCT_R1", 653, 71 },
    { "UNBILLED_BLI_R1", 1014, 63 },
    { "UNBILLED_BLI_R8", 1259, 34 },
    { "MASTER_APM_R2", 884, 87 },
    { "MASTER_APM_R3", 237, 22 },
    { "MASTER_APM_R4", 289, 24 },
    { "MASTER_APM_R5", 231, 19 },
    { "MASTER_APM_R6", 314, 24 },
    { "MASTER_APM_R7", 114, 14 },
    { "MASTER_EQM_R2", 86, 5 },
};

// Own files whose name is not the definition name + ".DAT".
const std::map<QString, QString> ownFileExceptions = {
    { "APINADDCHG", "APIADCHG.DAT" },
    { "APINDETAIL", "APINDETL.DAT" },
    { "APINTRANS", "APINTRAN.DAT" },
    { "APVSHIPTO", "APVSHIP.DAT" },
    { "ARINVSTD", "STDTXT.DAT" },
    { "ARTERMS", "APTERMS.DAT" },
    { "HSTAPINAT", "HSTAPIAT.DAT" },
    { "ICCONTRACT", "ICCNTRCT.DAT" },
    { "ICISSUESBTCH", "ICISSBCH.DAT" },
    { "ICJOBPRICING", "ICJOBPRC.DAT" },
    { "ICPRICECODE", "ICPRCCDE.DAT" },
    { "ICPRICELIST", "ICPRCLST.DAT" },
    { "ICRECEIPTSBTCH", "ICRCPBCH.DAT" },
    { "ICSUPPITMS", "ICSUPITM.DAT" },
    { "ICTFRSBTCH", "ICTFRBCH.DAT" },
    { "ICTRANHIST", "ICTRNHST.DAT" },
    { "PORETRULE", "RETRULE.DAT" },
    { "RECADDCHG", "RECADCHG.DAT" },
    { "RECDELCOND", "RECDLCND.DAT" },
    { "RECDETAIL", "RECDETL.DAT" },
    { "RECHEADER", "RECHDER.DAT" },
    { "REQDETAIL", "REQDET.DAT" },
    { "REQDETATTACH", "REQDATT.DAT" },
    { "REQDETNOTE", "REQDNOTE.DAT" },
    { "REQHEADER", "REQHEAD.DAT" },
    { "USERGROUP", "USERGRP.DAT" },
    { "USERLOCKS", "USERLOCK.DAT" },
};

// Host ledger files below the ledger folder. Windows file names: the letter
// case of the files is not significant, the folders are kept as catalogued.
const std::map<QString, QString> hostFiles = {
    { "MASTER_GLM_R1", "PVData\\master_GLM\\GLM_r1.MKD" },
    { "MASTER_GLM_R3", "PVData\\master_GLM\\GLM_r3.MKD" },
    { "MASTER_GLM_R4", "PVData\\master_GLM\\GLM_r4.MKD" },
    { "MASTER_GLM_R5", "PVData\\master_GLM\\GLM_r5.MKD" },
    { "MASTER_GLM_R6", "PVData\\master_GLM\\GLM_r6.MKD" },
    { "MASTER_GLM_H1", "PVData\\master_GLM\\GLM_h1.MKD" },
    { "MASTER_JCM_R1", "PVData\\master_JCM\\JCM_r1.MKD" },
    { "MASTER_JCM_R2", "PVData\\master_JCM\\JCM_r2.MKD" },
    { "MASTER_JCM_R3", "PVData\\master_JCM\\JCM_r3.MKD" },
    { "MASTER_JCM_R4", "PVData\\master_JCM\\JCM_r4.MKD" },
    { "MASTER_JCM_R12", "PVData\\master_JCM\\JCM_r12.MKD" },
    { "MASTER_JCM_R13", "PVData\\master_JCM\\JCM_r13.MKD" },
    { "MASTER_JCM_R14", "PVData\\master_JCM\\JCM_r14.MKD" },
    { "MASTER_JCM_R15", "PVData\\master_JCM\\JCM_r15.MKD" },
    { "MASTER_JCM_R16", "PVData\\master_JCM\\JCM_r16.MKD" },
    { "MASTER_JCM_R17", "PVData\\master_JCM\\JCM_r17.MKD" },
    { "MASTER_JCM_H2", "PVData\\master_JCM\\JCM_H2.MKD" },
    { "MASTER_TXM_R1", "PVData\\master_TXM\\TXM_r1.MKD" },
    { "MASTER_TXM_R2", "PVData\\master_TXM\\TXM_r2.MKD" },
    { "MASTER_ABM_R2", "PVData\\master_ABM\\ABM_R2.MKD" },
    { "NEW_API_R1", "PVData\\New_API\\API_R1.MKD" },
    { "MASTER_APM_R1", "PVData\\master_APM\\APM_r1.MKD" },
    { "MASTER_APM_R9", "PVData\\master_APM\\APM_r9.MKD" },
    { "MASTER_APM_R12", "PVData\\master_APM\\APM_r12.MKD" },
    { "MASTER_APM_H2", "PVData\\master_APM\\APM_H2.MKD" },
    { "BILLED_BLI_R1", "PVData\\billed_BLI\\BLI_r1.MKD" },
    { "BILLED_BLI_R8", "PVData\\billed_BLI\\BLI_r8.MKD" },
    { "STANDARD_BLS_R4", "PVData\\standard_BLS\\BLS_r4.MKD" },
    { "MASTER_EQM_R1", "PVData\\master_EQM\\EQM_r1.MKD" },
    { "MASTER_EQM_R3", "PVData\\master_EQM\\EQM_r3.MKD" },
    { "MASTER_EQM_H2", "PVData\\master_EQM\\EQM_H2.MKD" },
    { "STANDARD_EQS_R1", "PVData\\standard_EQS\\EQS_r1.MKD" },
    { "STANDARD_EQS_R14", "PVData\\Standard_EQS\\EQS_r14.MKD" },
    { "STANDARD_EQS_H1", "PVData\\Standard_EQS\\EQS_H1.MKD" },
};

// Finds a row by exact, case-sensitive name, or gives null when there is none. The pointer leads
// into the static array, so it stays valid for the whole run.
const CatalogueEntry* catalogueEntry(const QString& name)
{
    for (const CatalogueEntry& e : catalogue)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// Identifies a field in a failure message, for example "disc0 (no 4, offset 12, length 8)", so
// that the faulty line of a definition can be found without a debugger.
QString describe(const FieldDef& f)
{
    return QStringLiteral("%1 (no %2, offset %3, length %4)")
        .arg(f.name)
        .arg(f.number)
        .arg(f.offset)
        .arg(f.length);
}

// The one overlap that is allowed: two BIT fields in the same single byte with different masks.
// Masks 1 and 2 at offset 10 may share it, while two fields with mask 2 there would be the same
// bit and count as an overlap. The masks only have to differ here, because typeFault() sees to it
// that each is a single bit.
bool sharesBitByte(const FieldDef& a, const FieldDef& b)
{
    return a.btrieveType == BtrieveType::Bit && b.btrieveType == BtrieveType::Bit && a.offset == b.offset
        && a.length == 1 && b.length == 1 && a.decimalsOrBit != b.decimalsOrBit;
}

// The faults of one field against the combinations the binary form allows;
// empty when the field is sound.
QString typeFault(const FieldDef& f)
{
    // The rules run from general to particular and the first broken one is returned, so a field
    // with several faults shows the next only after the first is mended. The subtype and decimals
    // rules come before the switch and so hold for all logical types.
    const BtrieveType b = f.btrieveType;
    const bool autoinc = b == BtrieveType::AutoInc;
    // Comparing two truth values with != demands both or neither: an AutoInc subtype on Integer
    // storage fails, and so does AutoInc storage with any other subtype.
    if ((f.subtype == LogicalSubtype::AutoInc) != autoinc)
        return QStringLiteral("subtype 29 belongs to AUTOINC fields and only to them");
    if ((f.subtype == LogicalSubtype::Memo) != (f.logicalType == LogicalType::Memo))
        return QStringLiteral("subtype 22 belongs to memos and only to them");
    // This rule runs one way only. A Float field without the money subtype passes here, and the
    // Float case below asks for the subtype when the storage is Money.
    if (f.subtype == LogicalSubtype::Money && f.logicalType != LogicalType::Float)
        return QStringLiteral("subtype 21 belongs to floating-point fields");
    // decimalsOrBit has two meanings, told apart by the storage type: a mask for BIT, a number of
    // decimals for Decimal, Numeric and Money. Float storage matches none of the branches, so its
    // value is left unchecked; the remaining types must carry 0.
    if (b == BtrieveType::Bit) {
        const int m = f.decimalsOrBit;
        // m & (m - 1) clears the lowest set bit, so it is 0 for a single bit: 4 & 3 gives 0 and
        // passes, 6 & 5 gives 4 and fails. Zero would pass that test as well, which is why m < 1
        // is refused first.
        if (m < 1 || m > 128 || (m & (m - 1)) != 0)
            return QStringLiteral("a BIT field needs a mask 1, 2, 4 ... 128");
    } else if (b == BtrieveType::Decimal || b == BtrieveType::Numeric || b == BtrieveType::Money) {
        if (f.decimalsOrBit != 0 && f.decimalsOrBit != 2 && f.decimalsOrBit != 4)
            return QStringLiteral("decimals are 0, 2 or 4");
    } else if (b != BtrieveType::Float && f.decimalsOrBit != 0) {
        return QStringLiteral("only numbers with decimals and BIT fields carry a decimals-or-bit value");
    }
    // From here length is what the field takes up in the record and size is the logical size, and
    // the two need not agree. Each case ties both to the storage types allowed for that logical
    // type.
    switch (f.logicalType) {
    case LogicalType::String:
        if (b == BtrieveType::String && f.length == f.size)
            return {};
        // The extra byte holds the terminating NUL: a size of 30 needs a length of 31 as a
        // ZSTRING, but 30 as a STRING.
        if (b == BtrieveType::ZString && f.length == f.size + 1)
            return {};
        return QStringLiteral("a string is a STRING of its size or a ZSTRING of its size + 1");
    case LogicalType::Date:
        return b == BtrieveType::Date && f.length == 4 && f.size == 4
            ? QString()
            : QStringLiteral("a date is a DATE of 4");
    case LogicalType::Memo:
        // Only two memo sizes are accepted, and the length is again one more than the size: 2047
        // goes with 2048, 31999 with 32000.
        return b == BtrieveType::Note && (f.size == 2047 || f.size == 31999) && f.length == f.size + 1
            ? QString()
            : QStringLiteral("a memo is a NOTE of 2048 (2047 characters) or 32000 (31999)");
    case LogicalType::Boolean:
        // Stored in 1 byte but with a logical size of 4, so length and size differ on purpose. For
        // BIT storage the mask has already been checked above.
        return (b == BtrieveType::Logical || b == BtrieveType::Bit) && f.length == 1 && f.size == 4
            ? QString()
            : QStringLiteral("a boolean is a LOGICAL or BIT of 1 byte, size 4");
    case LogicalType::SmallInt:
        // A 1-byte INTEGER still has the logical size 2. AUTOINC is narrower: it must take 2 bytes
        // here, or 4 under the Integer case.
        return ((b == BtrieveType::Integer && (f.length == 1 || f.length == 2)) || (autoinc && f.length == 2))
                && f.size == 2
            ? QString()
            : QStringLiteral("a small integer is an INTEGER of 1 or 2 bytes, size 2");
    case LogicalType::Integer:
        return (b == BtrieveType::Integer || autoinc) && f.length == 4 && f.size == 4
            ? QString()
            : QStringLiteral("an integer is an INTEGER or AUTOINC of 4 bytes");
    case LogicalType::Float:
        // The counterpart of the one-way money rule above: MONEY storage without the subtype is
        // refused. DECIMAL or NUMERIC may carry the subtype or not.
        if (b == BtrieveType::Money && f.subtype != LogicalSubtype::Money)
            return QStringLiteral("a MONEY field has the money subtype 21");
        // Only FLOAT has fixed widths. DECIMAL, NUMERIC and MONEY may have any length, as long as
        // the size equals it.
        if (b == BtrieveType::Float && f.length != 4 && f.length != 8)
            return QStringLiteral("a FLOAT is 4 or 8 bytes");
        return (b == BtrieveType::Float || b == BtrieveType::Decimal || b == BtrieveType::Numeric
                   || b == BtrieveType::Money)
                && f.size == f.length
            ? QString()
            : QStringLiteral("a floating-point number is a FLOAT, DECIMAL, NUMERIC or MONEY of its size");
    case LogicalType::Time:
        return b == BtrieveType::Time && f.length == 4 && f.size == 4
            ? QString()
            : QStringLiteral("a time is a TIME of 4");
    case LogicalType::UnsignedSmall:
        return b == BtrieveType::UnsignedBinary && f.length == 1 && f.size == 1
            ? QString()
            : QStringLiteral("an unsigned small number is an unsigned binary of 1 byte");
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case. Such a
    // value ends up here and is reported as a fault instead of passing.
    return QStringLiteral("unknown logical type");
}

// Checks one definition against its row, then its fields against each other. Nothing in here stops
// at a failure, so a wrong extent does not hide a wrong field further down.
void checkLayout(const TableDef& def, const CatalogueEntry& entry)
{
    // The typed checks below print fields, not the table; the trace adds the table's name to each
    // failure raised while this function runs.
    SCOPED_TRACE(def.name.toStdString());
    EXPECT_EQ(def.recordExtent(), entry.extent) << def.name.toStdString();
    EXPECT_EQ(int(def.fields.size()), entry.fieldCount) << def.name.toStdString();
    int notes = 0;
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        // Numbers start at 1 and follow the order of the list without gaps: the field at index 0
        // must be number 1. A field inserted in the middle therefore means renumbering those after
        // it.
        EXPECT_EQ(int(f.number), int(i + 1)) << describe(f).toStdString();
        const QString fault = typeFault(f);
        EXPECT_TRUE(fault.isEmpty()) << describe(f).toStdString() << ": " << fault.toStdString();
        if (f.btrieveType == BtrieveType::Note) {
            ++notes;
            // Compares the memo's end with the extent. A field placed behind the memo would push
            // the extent past that end and fail here.
            EXPECT_EQ(f.offset + f.length, def.recordExtent())
                << describe(f).toStdString() << ": a memo is the tail of the record";
        }
        // Starting at i + 1 compares each pair once and never a field with itself.
        for (std::size_t j = i + 1; j < def.fields.size(); ++j) {
            const FieldDef& g = def.fields[j];
            // Both ranges exclude their end, so neighbours do not overlap. Offset 0 length 4 and
            // offset 4 length 2 give 0 < 6 but not 4 < 4; moving the second to offset 3 makes both
            // true.
            const bool overlap = f.offset < g.offset + g.length && g.offset < f.offset + f.length;
            EXPECT_FALSE(overlap && !sharesBitByte(f, g))
                << describe(f).toStdString() << " overlaps " << describe(g).toStdString();
        }
    }
    EXPECT_LE(notes, 1) << "at most one memo per file";
    // A key refers to its fields by name, so renaming a field without its key segments is caught
    // here.
    for (const KeyDef& key : def.keys)
        for (const KeySegment& segment : key.segments)
            EXPECT_NE(def.findField(segment.field), nullptr)
                << "key " << key.number << ": " << segment.field.toStdString();
}

// Decides by name which rule applies: a name in hostFiles must match its path there, and other
// names outside the host ledger follow the .DAT rule.
void checkFile(const TableDef& def)
{
    SCOPED_TRACE(def.name.toStdString());
    const auto host = hostFiles.find(def.name);
    if (host != hostFiles.end()) {
        // The whole path is compared without regard to case, then the folder part exactly.
        // "GLM_R1.MKD" for "GLM_r1.MKD" passes, but "Master_GLM" for "master_GLM" fails the second
        // comparison.
        EXPECT_EQ(def.fileName.toLower(), host->second.toLower());
        // The folder is kept as catalogued ("standard_EQS" and "Standard_EQS" both occur).
        EXPECT_EQ(
            def.fileName.section(QLatin1Char('\\'), 0, -2), host->second.section(QLatin1Char('\\'), 0, -2));
        EXPECT_EQ(tables::storeOf(def.name), tables::Store::HostLedger);
        return;
    }
    const tables::Store store = tables::storeOf(def.name);
    // MASTER_EQM_R2, for one, has a catalogue row but no entry in hostFiles. If storeOf() puts it
    // in the host ledger, its layout is checked and its path is not.
    if (store == tables::Store::HostLedger)
        return; // host ledger files the system never opens: no catalogued path
    // USERLOCKS is listed and must be USERLOCK.DAT; PARTS is not and must be PARTS.DAT. This
    // comparison is case-sensitive, unlike the one for host files.
    const auto exception = ownFileExceptions.find(def.name);
    const QString expected
        = exception != ownFileExceptions.end() ? exception->second : def.name + QStringLiteral(".DAT");
    EXPECT_EQ(def.fileName, expected);
}

}

// Compares both ways: catalogue to definitions for missing or wrong ones, then definitions to
// catalogue for those that have no row.
TEST(Catalogue, EveryDefinitionIsCompiledAsCatalogued)
{
    InstallTableDefinitions();
    // Guards against a row lost or added by accident. It is an ASSERT, so with a wrong count
    // nothing below runs.
    ASSERT_EQ(std::size(catalogue), std::size_t(163));
    QStringList missing;
    for (const CatalogueEntry& entry : catalogue) {
        const TableDef* def = tables::findDefinition(QLatin1String(entry.name));
        if (!def) {
            // Names are collected and the loop goes on, so a single failure lists all the missing
            // definitions and the others are still checked.
            missing << QLatin1String(entry.name);
            continue;
        }
        checkLayout(*def, entry);
        checkFile(*def);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size()
                                   << " definitions missing: " << missing.join(", ").toStdString();
    // Without this pass a compiled definition that has no row would go unnoticed, since the loop
    // above only asks for names it already knows.
    for (const TableDef& def : tables::compiledDefinitions())
        EXPECT_NE(catalogueEntry(def.name), nullptr) << def.name.toStdString() << " is not in the catalogue";
}

// Covers the definition that is kept out of the normal lookup, so the test above never reaches it.
TEST(Catalogue, DictionaryOnlyLayoutsAreSound)
{
    // Must be an ASSERT: front() on an empty list is undefined behaviour.
    ASSERT_EQ(tables::dictionaryOnlyDefinitions().size(), std::size_t(1));
    const TableDef& classDiscounts = tables::dictionaryOnlyDefinitions().front();
    EXPECT_EQ(classDiscounts.name, "ICCLASSDISC");
    // The name must stay unknown to the lookup; if it were found there, the definition would no
    // longer be in the dictionary only.
    EXPECT_EQ(tables::findDefinition("ICCLASSDISC"), nullptr);
    const QStringList order = { "pricelist", "class", "discbase", "disc0", "breakqty1", "disc1", "breakqty2",
        "disc2", "breakqty3", "disc3", "breakqty4", "disc4", "breakqty5", "disc5", "startdate", "enddate" };
    // Comparing the whole list of names catches a swap of two fields, which a count of 16 alone
    // would let through.
    QStringList names;
    for (const FieldDef& f : classDiscounts.fields)
        names << f.name;
    EXPECT_EQ(names, order);
    // The catalogue has no row for this table, so one is made up on the spot. The extent is the
    // definition's own and always agrees; what is tested is the count, the numbering, the types,
    // the overlaps and the keys.
    checkLayout(classDiscounts, { "ICCLASSDISC", classDiscounts.recordExtent(), int(order.size()) });
    // With no entry in either map, the expected file is ICCLASSDISC.DAT, unless storeOf() places
    // the table in the host ledger.
    checkFile(classDiscounts);
}

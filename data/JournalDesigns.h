#pragma once
// Journal designs: which report design prints each of the 28 documents and
// journals, one SYSJRNLS row per kind (jrnid 1-28, designname a file name in
// ReportFolder). A kind without a row, or with a blank name, has no design.
// The settings editor reads all 28 when it opens, filling blank ones from the
// CONTROL formats and the shipped defaults, and writes all 28 on OK; every
// printing function reads the row of its own kind.

#include <array>

#include <QString>

class TDataSet;
class TtbTable;

inline constexpr int JournalKindCount = 28;

// The settings page a kind's field is on; the requisition format has one field
// on each page.
enum class JournalPage { Purchasing, Inventory, Both };

struct JournalKind {
    int jrnid = 0;
    const char* caption = "";
    JournalPage page = JournalPage::Purchasing;
    // The CONTROL field a blank design is taken from first; nullptr for none.
    const char* controlField = nullptr;
    // The shipped design filled in when the field is still blank; nullptr for none.
    const char* defaultDesign = nullptr;
};

// The 28 kinds in jrnid order (index jrnid - 1).
const std::array<JournalKind, JournalKindCount>& JournalKinds();

// The kind's caption on the settings page; kind 28 takes apinvuserrpt (the
// SYSDESC caption of the user invoice report) when that is not blank.
QString JournalCaption(int jrnid, const QString& apinvuserrpt);

// Designs by jrnid - 1.
using JournalDesignSet = std::array<QString, JournalKindCount>;

// Reads the 28 designs from sysjrnls (opened and closed here) and fills each
// blank one from control's current record (the kind's CONTROL field, when the
// kind has one) and then from the kind's shipped default. control must be open
// on its record; it is only read. Throws EDatabaseError when a file cannot be
// read.
JournalDesignSet LoadJournalDesigns(TtbTable& sysjrnls, const TDataSet& control);

// Writes the 28 designs in jrnid order: an existing row gets the design, a
// missing one is appended. sysjrnls is opened and closed here. Throws
// EDatabaseError when a row cannot be written; rows written before stay.
void SaveJournalDesigns(TtbTable& sysjrnls, const JournalDesignSet& designs);

// The design a printing function uses for its kind: the row's designname,
// trimmed; empty when the kind has no row or a blank one. Opens sysjrnls
// when it is closed (and closes it again). Throws EDatabaseError when it
// cannot be read.
QString JournalDesign(TtbTable& sysjrnls, int jrnid);

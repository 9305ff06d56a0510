#pragma once
// How the order inquiries turn what the user types into searches, sorts and
// filters. Typed text is always a value: it is located as typed or bound as a
// quoted literal, never spliced into a filter expression, so a quote, a
// bracket or an operator matches itself.

#include <QString>

class TDataSet;

// The POHEADER field the search dialog's "Search by" entry searches:
// "PO Number" ponumber, "Requisition No" requisitionno, "Vendor" supplier,
// "Job" job; any other entry ponumber.
QString SearchDialogField(const QString& searchBy);

// The field the order list is sorted by when the title of fieldName is
// clicked in the order or line grid: ponumber, requisitionno, supplier, job,
// postatus, approvalID, popostsequence, and postatus for "Status"; empty for
// any other title (nothing is sorted).
QString OrderSortField(const QString& fieldName);

// A key the incremental search of the order and vendor lists takes: a letter,
// a digit or one of "*", "-", ".", "/", "\", "_".
bool IsListSearchKey(QChar key);
// A key the search dialog's grid adds to its text: a letter, a digit or one
// of "-", "/", "_", "~".
bool IsSearchDialogKey(QChar key);
// A key the job and equipment lists take: a letter or a digit.
bool IsCodeSearchKey(QChar key);

// The job search text after typing key: an empty text first receives
// 10 - jobCodeLength blanks (host job codes are right-justified in ten).
QString JobSearchText(const QString& before, QChar key, int jobCodeLength);

// The vendor list's search text: trimmed when it begins with a letter,
// otherwise right-justified to ten characters.
QString VendorSearchText(const QString& typed);

// What is sought in field for a code typed as the user sees it. A field
// that holds host keys (a vendor, job, cost code, equipment, equipment cost
// code or GL account, known by its name in any case) is sought by the key
// characters of the typed code as the host's format keeps them ("24-1002"
// gives "241002" for the key "    241002", "200" the vendor "       200");
// any other field by the text as typed.
QString KeyTextOf(const QString& field, const QString& typed);

// The filter expression that keeps the records whose field holds text
// anywhere ("%" in the text stands for any characters, nothing else is
// special); empty for an empty text.
QString MatchAnywhereFilter(const QString& field, const QString& text);
// Keeps the records of data set whose field holds the typed text anywhere
// (MatchAnywhereFilter of KeyTextOf); an empty text shows every record again.
void FilterAnywhere(TDataSet& dataSet, const QString& field, const QString& typed);
// Takes a filter off data set, when one is set.
void RemoveFilter(TDataSet& dataSet);

// Moves data set to the first record whose field begins with text (letter
// case ignored); true when it found one. An empty text goes to the first
// record. The data set stays where it was when nothing matches.
bool LocatePrefix(TDataSet& dataSet, const QString& field, const QString& text);

// LocatePrefix with the text, then with one, two, ... up to maxBlanks more
// blanks in front of it, stopping at the first hit.
bool LocateWithMoreBlanks(TDataSet& dataSet, const QString& field, const QString& text, int maxBlanks);

// Moves data set to the first record whose field holds text anywhere
// (letter case ignored), reading forward from the first record.
bool LocateAnywhere(TDataSet& dataSet, const QString& field, const QString& text);

// The locate of a code typed as the user sees it: in a host-key field (see
// KeyTextOf) the record whose key is the typed code, else the first whose
// key begins, after its leading blanks, with the typed key characters; in
// any other field LocatePrefix of the text as typed. False for an empty text.
bool LocateTyped(TDataSet& dataSet, const QString& field, const QString& typed);

#pragma once
// Shared helpers that need the window layer: rich-text conversion and the
// entries of grid drop-down lists read from a table.

#include <functional>

#include <QString>

struct ListChoices;
class TDataSet;
class TtbTable;

// The plain text of a stored rich text (a plain text comes back unchanged).
QString RichTextToPlain(const QString& richText);

// The entries of a drop-down read from a table of a ledger: code and, when
// there is one, " - " + its description; rows that keep refuses are left
// out. The rows are read through a table of their own, so the shared
// table's position and ranges stay as they were.
ListChoices TableListChoices(const TtbTable& shared, const char* codeField, const char* descriptionField,
    const std::function<bool(const TDataSet&)>& keep = {});

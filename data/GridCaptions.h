#pragma once
// The captions and edit masks every line grid takes from the host and from
// the company's custom descriptions, so the order, receipt and invoice
// grids name and mask their code columns alike.

#include <QStringList>

#include "data/GridDefaults.h"

class TDataSet;

// The company's caption of a SYSDESC field ("requisitionn", "pouser1");
// where the company left it blank, or has stored no texts yet, the default
// the settings editor stores for it: a window names its boxes alike before
// and after the company's texts are first stored.
QString CompanyCaption(const QString& field);

// The host's terms and the company's captions (CompanyCaption of SYSDESC
// itemcoden, retainagen, podetusr1..4; the item code width itemcodes, else
// the default width) for the line labels.
GridLabelTerms LineLabelTerms();

// The code fields of a view of lines named and sized as the host has them:
// job, extra, cost code, category, equipment and equipment cost code take
// the host terms ("EQ " before an equipment cost-code term that does not
// begin with it) and the host's
// code widths (category 4), the account field (glaccount or account)
// "Account" at the GL width; the code fields take the host edit masks.
// Fields lines lacks are skipped.
void CaptionHostCodeFields(TDataSet& lines);

// The item code field of rows captioned as the company names item codes
// (SYSDESC itemcoden, else "Item") and, with ItemCodeWidth::Company, as wide
// as it sets them (SYSDESC itemcodes; 0 keeps the field's width). Rows
// without an item code are skipped.
enum class ItemCodeWidth { Kept, Company };
void CaptionItemCodeField(TDataSet& rows, ItemCodeWidth width);

// The four account fields of stock rows (debitac, creditac, icdebitac,
// iccreditac) at the host's GL account display width and shown through its
// GL account mask, as the host shows an account; fields rows lacks are
// skipped.
void MaskStockAccountFields(TDataSet& rows);

// The edit masks of the code fields of lines (job, costcode, equipment,
// equipcostcode, and the account as glaccount or account) follow the host's
// code formats, so every window shows a code as the host does; fields lines
// lacks are skipped.
void SetLineEditMasks(TDataSet& lines);

// Prepares the fields of a line grid's data set as the grid offers them: the
// offered fields get their tags and their labels (LineLabelTerms), the code
// fields their edit masks, and the fields of host features that are missing
// (GridHostFeatures from the host bridge's facts) are hidden and withdrawn
// from the offer (tag 0). Fields lines lacks are skipped.
// Returns the names of the fields it withdrew.
QStringList PrepareOfferedLineFields(TDataSet& lines, EntryGrid grid);

// Hides a field of lines and withdraws it from the offer (tag 0); a field
// lines lacks is skipped.
void WithdrawLineField(TDataSet& lines, const QString& fieldName);

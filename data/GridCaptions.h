#pragma once
// The captions and edit masks every line grid takes from the host and from
// the company's custom descriptions, so the order, receipt and invoice
// grids name and mask their code columns alike.

#include "data/GridDefaults.h"

class TDataSet;

// The host's terms and the company's custom descriptions (SYSDESC
// itemcoden, retainagen, podetusr1..4) for the line labels; an empty custom
// description keeps the design label ("Item", "Retainage", s1, s2, m1, i1).
GridLabelTerms LineLabelTerms();

// The edit masks of the code fields of lines (job, costcode, equipment,
// equipcostcode, glaccount) follow the host's code formats; fields lines
// lacks are skipped.
void SetLineEditMasks(TDataSet& lines);

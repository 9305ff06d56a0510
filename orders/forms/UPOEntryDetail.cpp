// "Det&ail" (F6): the line zoom of the current line.
#include "orders/forms/UPOEntry.h"

#include "orders/forms/UPODetailZoom.h"
#include "platform/db/DataSet.h"

void TPOEntry::DetailClick()
{
    TDataSet& lines = data_->PODetail;
    if (!lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    TPODetailZoom zoom(lines, this);
    RunDialog(zoom);
}

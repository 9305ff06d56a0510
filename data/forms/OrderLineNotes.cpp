/*
 * Opens private views over the note and file link tables of the current order line, hands them to
 * the attachments dialog, and then sets the line's flag from what the views hold. The views live
 * for one call, so the central module's own tables are not moved.
 */
#include "data/forms/OrderLineNotes.h"

#include <QDialog>

#include "data/UQZDM.h"
#include "data/forms/UAttachments.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

// A view of its own over a line note file, following the current line.
void tieToLine(TtbTable& table, const TtbTable& shared, TDataSource& lines)
{
    table.SetDatabase(shared.Database());
    table.SetTableName(shared.TableName());
    table.SetIndexFieldNames(QStringLiteral("polineno"));
    table.SetMasterSource(&lines);
    table.SetMasterFields(QStringLiteral("polineno"));
}

}

bool EditOrderLineNote(QWidget* parent, TDataSource& lines, const std::function<int(QDialog&)>& runDialog)
{
    TDataSet* line = lines.DataSet();
    // The order of the tests matters: the field is read only once the dataset is known to exist
    // and be open.
    if (line == nullptr || !line->Active() || line->FieldByName(QStringLiteral("polineno")).AsInteger() <= 0)
        return false;
    TtbTable notes, files;
    tieToLine(notes, QZDM->podetnt, lines);
    tieToLine(files, QZDM->podtatch, lines);
    TDataSource notesSource(&notes);
    TDataSource filesSource(&files);
    if (!ShowAttachments(
            parent, notesSource, filesSource, QStringLiteral("POLineNote"), QStringLiteral("Order Line Note"), runDialog))
        return false;
    const bool hasNotes = !notes.IsEmpty() || !files.IsEmpty();
    TField& flag = line->FieldByName(QStringLiteral("notesflag"));
    if (flag.AsBoolean() != hasNotes) {
        line->Edit();
        flag.SetAsBoolean(hasNotes);
    }
    return true;
}

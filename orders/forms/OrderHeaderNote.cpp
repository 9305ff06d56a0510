/*
 * Shows an order's header note in a memo dialog and writes it back on OK, a plain note being
 * stamped beforehand.
 */
#include "orders/forms/OrderHeaderNote.h"

#include <QDateTime>

#include "data/ControlSettings.h"
#include "data/Uutils.h"
#include "platform/db/DataSet.h"
#include "platform/ui/MemoDialog.h"

void EditOrderHeaderNote(QWidget* parent, TDataSet& header, const OrderHeaderNoteOptions& options,
    const std::function<int(QDialog&)>& runDialog)
{
    if (IsBlank(header.FieldByName(QStringLiteral("ponumber")).AsString())
        || IsBlank(header.FieldByName(QStringLiteral("supplier")).AsString()))
        return;
    header.Edit();
    TField& note = header.FieldByName(QStringLiteral("pohnote"));
    if (note.AsString().isEmpty())
        note.SetAsString(QStringLiteral(" "));
    QString text = note.AsString();
    const bool rich = UseRichText && !options.alwaysPlain;
    // Each sitting is stamped, so that the note reads as a log.
    if (!rich)
        text = StampedNote(text, QDateTime::currentDateTime());
    TMemoDialog editor(rich ? options.richCaption : options.plainCaption, rich, options.maxLength, parent);
    editor.SetText(text);
    // The stamp so far exists only in the dialog's text, so a cancelled sitting leaves none in the
    // note. A rich note under richReadOnly is not written even on OK.
    if (runDialog(editor) == QDialog::Accepted && !(rich && options.richReadOnly))
        note.SetAsString(editor.Text());
}

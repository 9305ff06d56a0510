#include "inquiries/forms/UPOHistInquiry.h"

#include <algorithm>

#include "data/forms/UAttachments.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "orders/forms/OrderHeaderNote.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/MemoDialog.h"

TPOHistInquiry::TPOHistInquiry(QWidget* parent)
    : TPOInquiry(OrderFiles::History, parent)
{
}

void TPOHistInquiry::SearchClick()
{
    TDataSet& orders = Data().poh;
    QStringList names;
    for (int i = 0; i < orders.FieldCount(); ++i)
        if (orders.Fields(i).IsStored())
            names << orders.Fields(i).FieldName();
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList fields;
    for (const QString& name : names)
        fields << name + u'\t' + name;
    TFieldValueDialog look(QStringLiteral("Locate Field Value"), fields, QStringLiteral("ponumber"), this);
    if (RunDialog(look) != QDialog::Accepted)
        return;
    if (Data().LocateOrder(look.Field(), look.Value()))
        TV1->Rebuild();
}

void TPOHistInquiry::HeaderNote()
{
    EditOrderHeaderNote(this, Data().poh,
        { QStringLiteral("Order Note (F2 to Close)"), QStringLiteral("Order Note"), 2047, false, true }, RunDialog);
}

void TPOHistInquiry::LineNote()
{
    if (Data().pod.IsEmpty() || Data().pod.FieldByName(QStringLiteral("polineno")).AsInteger() <= 0)
        return;
    TAttachments dialog(this);
    dialog.SetNoteField(QStringLiteral("POLineNote"));
    TDataSource notes(&Data().podetnt);
    TDataSource files(&Data().podtatch);
    dialog.NoteSource = &notes;
    dialog.AttachmentSource = &files;
    dialog.OpenSources();
    dialog.setWindowTitle(QStringLiteral("Order Line Note"));
    RunDialog(dialog);
}

void TPOHistInquiry::ChangeOrderNote()
{
    TDataSet& change = Data().POVar;
    if (change.IsEmpty() || change.FieldByName(QStringLiteral("ponumber")).AsString().trimmed().isEmpty()
        || change.FieldByName(QStringLiteral("povarno")).AsString().trimmed().isEmpty())
        return;
    TMemoDialog memo(QStringLiteral("Change Order Note (F2 to Close)"), false, 2047, this);
    memo.SetText(change.FieldByName(QStringLiteral("povarnote")).AsString());
    if (RunDialog(memo) != QDialog::Accepted)
        return;
    change.Edit();
    change.FieldByName(QStringLiteral("povarnote")).SetAsString(memo.Text());
}

/*
 * Runs the shared order window over the history files and replaces its order search by a locate on
 * field and value; only a hit rebuilds the tree.
 */
#include "inquiries/forms/UPOHistInquiry.h"

#include <algorithm>

#include "inquiries/forms/UFieldValueDialog.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBTreeView.h"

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
    // Name and label are the same text here, while the filter dialog shows display labels:
    // ponumber is offered as ponumber.
    for (const QString& name : names)
        fields << name + u'\t' + name;
    TFieldValueDialog look(QStringLiteral("Locate Field Value"), fields, QStringLiteral("ponumber"), this);
    if (RunDialog(look) != QDialog::Accepted)
        return;
    if (Data().LocateOrder(look.Field(), look.Value()))
        TV1->Rebuild();
}

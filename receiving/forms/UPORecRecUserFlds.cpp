/*
 * Edits a few fields of the current receipt line in place: the controls are bound to RecTrans, the
 * constructor puts that line into edit and done ends the edit. Accept and reject both arrive in
 * done, so storing or cancelling is decided there from the result. The line must stay the current
 * one while the dialog is open, because nothing here remembers which line was opened.
 */
#include "receiving/forms/UPORecRecUserFlds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ApplicationErrors.h"
#include "receiving/PORecData.h"

TPORecRecUserFlds::TPORecRecUserFlds(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("PORecRecUserFlds"));
    setWindowTitle(QStringLiteral("Receipt User Fields"));
    QString captions[4];
    {
        const TableScope descriptions(QZDM->sysdesc);
        QZDM->sysdesc.First();
        // The order matters: captions 0 and 1 go to the lookups, 2 and 3 to the number boxes.
        const char* names[] = { "rectranss1", "rectranss2", "rectransf1", "rectransf2" };
        for (int i = 0; i < 4; ++i)
            captions[i] = QZDM->sysdesc.FieldByName(QLatin1String(names[i])).AsString().trimmed();
    }
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto lookup = [&](int index, const char* list, const char* field, QLabel*& label) {
        TtbTable& values = index == 0 ? QZDM->recuser1 : QZDM->recuser2;
        if (!values.Active())
            values.Open();
        // The combo is handed the address of this source, so it is kept in a member that lasts
        // beyond the constructor.
        lists_[index].SetDataSet(&values);
        auto* combo = new TDBLookupCombo(this);
        combo->SetLookupSource(&lists_[index]);
        combo->LookupField = QLatin1String(list);
        combo->SetSelected({ QLatin1String(list) + QStringLiteral("\t24\tCode"),
            QStringLiteral("description\t40\tDescription") });
        combo->SetDataSource(&data_.dsRecTrans);
        combo->SetDataField(QLatin1String(field));
        label = new QLabel(captions[index], this);
        form->addRow(label, combo);
        return combo;
    };
    User1 = lookup(0, "recuser1", "s1", User1Label);
    User2 = lookup(1, "recuser2", "s2", User2Label);
    const auto numberBox = [&](const char* field, const QString& caption, QLabel*& label) {
        auto* box = new TDBEdit(this);
        box->SetDataSource(&data_.dsRecTrans);
        box->SetDataField(QLatin1String(field));
        label = new QLabel(caption, this);
        form->addRow(label, box);
        return box;
    };
    Number1 = numberBox("f1", captions[2], Number1Label);
    Number2 = numberBox("f2", captions[3], Number2Label);
    QLabel* meterLabel = nullptr;
    EQMeter = numberBox("eqodometer", QStringLiteral("EQ Meter"), meterLabel);
    // Decided once, from the line's equipment as it is on opening; a blank code counts as none.
    EQMeter->setEnabled(
        !data_.RecTrans.FieldByName(QStringLiteral("equipment")).AsString().trimmed().isEmpty());
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    data_.RecTrans.Edit();
}

void TPORecRecUserFlds::done(int result)
{
    TtbTable& line = data_.RecTrans;
    try {
        // A line that is no longer in edit is neither posted nor cancelled; the dialog just
        // closes.
        if (line.State() == TDataSetState::dsEdit) {
            if (result == QDialog::Accepted) {
                // Text still in a number box, for example when Enter presses OK with the focus
                // there, is pushed into the line before the post.
                for (TDBEdit* box : { Number1, Number2, EQMeter })
                    box->UpdateRecord();
                line.Post();
            } else {
                line.Cancel();
            }
        }
    } catch (...) {
        // A value the line refuses keeps the dialog open with its message.
        handleApplicationException(std::current_exception());
        // Skipping QDialog::done leaves the dialog up, so the value can be corrected or the edit
        // cancelled.
        return;
    }
    QDialog::done(result);
}

/*
 * Asks for the description of a new extra and passes it to the job-cost module. CreateExtra builds
 * the dialog as a local object, runs it through the replaceable ShowAddExtra and calls AppendExtra
 * only after an accepted result.
 */
#include "data/host/forms/UAddExtra.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/host/UKQJCDM.h"

std::function<int(TAddExtra&)> ShowAddExtra = [](TAddExtra& dialog) { return dialog.exec(); };

TAddExtra::TAddExtra(const QString& extraCode, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Extra"));
    auto* form = new QFormLayout;
    extra = new QLineEdit(extraCode);
    extra->setEnabled(false);
    form->addRow(QStringLiteral("Extra:"), extra);
    description = new QLineEdit;
    description->setMaxLength(30);
    form->addRow(QStringLiteral("Description:"), description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The edits were made without a parent; adding the form to the layout of the dialog makes them
    // its children, and the dialog deletes them.
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool CreateExtra(TKQJCDM& jobCost, const QString& job, const QString& extra)
{
    TAddExtra dialog(extra);
    if (ShowAddExtra(dialog) != QDialog::Accepted)
        return false;
    // The dialog is closed but still exists here, so its edit can be read.
    return jobCost.AppendExtra(job, extra, dialog.description->text());
}

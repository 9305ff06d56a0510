/*
 * Asks one yes-or-no question in a modal dialog and hands back the answer together with a tick.
 * The constructor only builds and wires the widgets; ShowAutoImportOffer fills them, runs the
 * dialog and reads the tick while the local dialog, which owns its widgets, still exists.
 */
#include "hostexchange/forms/UAutoImportDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAutoImportDLG::TAutoImportDLG(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Auto Import "));
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    layout->addWidget(Memo, 1);
    Dontshow = new QCheckBox(QStringLiteral("Dont show this message again"), this);
    layout->addWidget(Dontshow);
    auto* buttons = new QHBoxLayout;
    EnableBtn = new QPushButton(QStringLiteral("Enable"), this);
    EnableBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(EnableBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(EnableBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 260);
}

bool ShowAutoImportOffer(QWidget* parent, const QStringList& lines, bool& dontShowAgain)
{
    TAutoImportDLG dialog(parent);
    dialog.Memo->setPlainText(lines.join(QLatin1Char('\n')));
    dialog.Dontshow->setChecked(dontShowAgain);
    // Enable is the default button, so Enter can accept too; Escape or the window's close button
    // ends as Rejected and returns false, like Cancel.
    const bool enable = dialog.exec() == QDialog::Accepted;
    dontShowAgain = dialog.Dontshow->isChecked();
    return enable;
}

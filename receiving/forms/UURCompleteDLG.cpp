/*
 * Builds the Yes/No question, leaving Message empty for the caller to fill and returning the
 * answer as the dialog's accepted or rejected result.
 */
#include "receiving/forms/UURCompleteDLG.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TURCompleteDLG::TURCompleteDLG(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("URCompleteDLG"));
    setWindowTitle(QStringLiteral("Complete Unit Rate Order"));
    auto* layout = new QVBoxLayout(this);
    Message = new QLabel(this);
    layout->addWidget(Message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    YesBtn = buttons->button(QDialogButtonBox::Yes);
    NoBtn = buttons->button(QDialogButtonBox::No);
    // The default is set before showing, since the button box otherwise promotes its first
    // accepting button, Yes.
    NoBtn->setDefault(true);
    // Without this, Enter would press Yes whenever it had the focus.
    YesBtn->setAutoDefault(false);
    // Escape rejects the dialog: the answer No.
    connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(NoBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

/*
 * Offers the given choices in a list and reports the chosen one by its row. OK and a double click
 * accept, Cancel rejects, and NoteIndex reads the row afterwards.
 */
#include "data/forms/UPONoteSelect.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TPONoteSelect::TPONoteSelect(QWidget* parent, const QStringList& choices)
    : QDialog(parent)
    , Choices(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Note Selection"));
    Choices->addItems(choices);
    // Preselects the first entry, so OK without a click gives 0.
    Choices->setCurrentRow(0);
    connect(Choices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Choices);
    layout->addLayout(buttons);
}

// The row is the position in choices, so their order fixes the meaning; an empty list gives -1.
int TPONoteSelect::NoteIndex() const { return Choices->currentRow(); }

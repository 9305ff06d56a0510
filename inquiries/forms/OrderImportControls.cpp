/*
 * Builds the widgets the order import dialogs have in common and ties a posting flag to the
 * lifetime of an object. AddOrderImportControls installs the layout on the dialog and hands back
 * plain pointers to widgets the dialog owns; connecting their signals is left to the caller.
 * HeldOrderImportFlag claims in its constructor and releases in its destructor, with claimed_
 * carrying from one to the other whether there is anything to release.
 */
#include "inquiries/forms/OrderImportControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/GuardedStep.h"

OrderImportControls AddOrderImportControls(
    QDialog& dialog, const QString& assignNew, const QString& fromFile, const QList<QPushButton*>& moreTools)
{
    OrderImportControls c;
    auto* layout = new QVBoxLayout(&dialog);
    auto* tools = new QHBoxLayout;
    c.FinishBtn = new QPushButton(QStringLiteral("&Finish"), &dialog);
    c.ImportBtn = new QPushButton(QStringLiteral("&Import"), &dialog);
    c.ImportBtn->setToolTip(QStringLiteral("Start Import of Orders"));
    c.RejectsBtn = new QPushButton(QStringLiteral("&Rejects"), &dialog);
    c.RejectsBtn->setToolTip(QStringLiteral("View/Edit Reject File"));
    c.HelpBtn = new QPushButton(QStringLiteral("&Help"), &dialog);
    for (QPushButton* button : { c.FinishBtn, c.ImportBtn, c.RejectsBtn })
        tools->addWidget(button);
    for (QPushButton* button : moreTools)
        tools->addWidget(button);
    tools->addWidget(c.HelpBtn);
    tools->addStretch();
    layout->addLayout(tools);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Import File"), &dialog));
    c.FileEdit = new QLineEdit(&dialog);
    c.FileEdit->setObjectName(QStringLiteral("FileEdit"));
    fileRow->addWidget(c.FileEdit, 1);
    c.BrowseBtn = new QPushButton(QStringLiteral("..."), &dialog);
    fileRow->addWidget(c.BrowseBtn);
    layout->addLayout(fileRow);

    auto* numbering = new QGroupBox(QStringLiteral("PO &Number Assignment"), &dialog);
    auto* numberingLayout = new QVBoxLayout(numbering);
    // Both radio buttons have the group box as parent, which makes them exclude each other;
    // checking one here means a numbering choice is made from the start.
    c.AssignNewNumbers = new QRadioButton(assignNew, numbering);
    c.FileNumbers = new QRadioButton(fromFile, numbering);
    c.AssignNewNumbers->setChecked(true);
    numberingLayout->addWidget(c.AssignNewNumbers);
    numberingLayout->addWidget(c.FileNumbers);
    layout->addWidget(numbering);

    c.AutoCommit = new QCheckBox(QStringLiteral("Automatically commit"), &dialog);
    c.AutoCommit->setToolTip(QStringLiteral("Imported orders will be committed automatically"));
    layout->addWidget(c.AutoCommit);
    c.Progress = new QProgressBar(&dialog);
    c.Progress->setVisible(false);
    layout->addWidget(c.Progress);
    return c;
}

HeldOrderImportFlag::HeldOrderImportFlag(bool claim)
{
    // With claim false or no GFDM the object stays unclaimed, and its destructor then does
    // nothing.
    if (!claim || GFDM == nullptr)
        return;
    if (!ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders))
        throw Exception(PostingFlagRefusal(PostingFlag::ImportOrders));
    // Set only once the claim has succeeded. A constructor that throws gets no destructor call, so
    // a refused claim does not release the flag another holder has.
    claimed_ = true;
}

HeldOrderImportFlag::~HeldOrderImportFlag()
{
    // An exception leaving a destructor would end the program, so the release runs inside guarded.
    if (claimed_ && GFDM != nullptr)
        guarded([] { ReleasePostingFlag(*GFDM, PostingFlag::ImportOrders); });
}

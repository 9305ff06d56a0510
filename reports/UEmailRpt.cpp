/*
 * Copies the module's e-mail values into a form and hands the edited values back through the same
 * module. The constructor does the reading, OK runs StoreChoices before the dialog closes, and
 * Execute wraps both in one blocking call. The module is held by reference, so it has to outlive
 * the dialog.
 */
#include "reports/UEmailRpt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DialogService.h"
#include "reports/UCRPEDM.h"

TEmailRpt::TEmailRpt(TCRPEDM& module, QWidget* parent)
    : QDialog(parent)
    , module_(module)
{
    setWindowTitle(tr("Email Report"));
    EmailToID = new QLineEdit(module.EmailTo, this);
    EmailSubject = new QLineEdit(module.EmailSubject, this);
    EmailMessage = new QPlainTextEdit(module.EmailMessage, this);
    FileFmt = new QComboBox(this);
    // The position in this list is the stored value: StoreChoices writes the current index to
    // EmailFileType. CSV Text is 0 and PDF is 8, the module's own default, so reordering the
    // entries changes the exported format.
    FileFmt->addItems(
        { QStringLiteral("CSV Text"), QStringLiteral("Tab Separated"), QStringLiteral("Plain Text"),
            QStringLiteral("Rich Text"), QStringLiteral("Excel 5"), QStringLiteral("Word Doc"),
            QStringLiteral("Lotus (WK3)"), QStringLiteral("HTML"), QStringLiteral("PDF") });

    AddressBookBtn = new QPushButton(QStringLiteral("..."), this);
    AddressBookBtn->setObjectName(QStringLiteral("AddressBook"));
    AddressBookBtn->setToolTip(QStringLiteral("Address book"));
    connect(AddressBookBtn, &QPushButton::clicked, this, &TEmailRpt::AddressBookClick);
    auto* recipient = new QHBoxLayout;
    recipient->addWidget(EmailToID);
    recipient->addWidget(AddressBookBtn);

    auto* form = new QFormLayout;
    form->addRow(tr("Email to"), recipient);
    form->addRow(tr("Subject"), EmailSubject);
    form->addRow(tr("Message"), EmailMessage);
    form->addRow(tr("Report File Format"), FileFmt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Stores before accept(), so the module already holds the new values when exec() returns to
    // the caller of Execute.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        StoreChoices();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TEmailRpt::Execute(TCRPEDM& module)
{
    TEmailRpt dialog(module);
    return dialog.exec() == QDialog::Accepted;
}

void TEmailRpt::StoreChoices()
{
    module_.EmailTo = EmailToID->text();
    module_.EmailSubject = EmailSubject->text();
    module_.EmailMessage = EmailMessage->toPlainText();
    module_.EmailFileType = FileFmt->currentIndex();
}

void TEmailRpt::showEvent(QShowEvent* event)
{
    // Showing the dialog selects PDF whatever EmailFileType held before. The search text must
    // equal the list entry; a miss returns -1 and would leave no format selected.
    FileFmt->setCurrentIndex(FileFmt->findText(QStringLiteral("PDF")));
    QDialog::showEvent(event);
}

QString TEmailRpt::ContactsUnavailableMessage()
{
    return QStringLiteral("Could not create interface to contacts list.\r")
        + QStringLiteral("Please refer to help files to check that you have the\r")
        + QStringLiteral("appropriate software installed to use this feature.");
}

void TEmailRpt::AddressBookClick()
{
    module_.EmailTo.clear();
    dialogs().warning(ContactsUnavailableMessage());
    // Reads the recipient back from the module, where it was just cleared, so the field ends up
    // blank for typing.
    EmailToID->setText(module_.EmailTo);
}

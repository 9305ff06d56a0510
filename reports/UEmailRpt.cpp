#include "reports/UEmailRpt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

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
    FileFmt->addItems(
        { QStringLiteral("CSV Text"), QStringLiteral("Tab Separated"), QStringLiteral("Plain Text"),
            QStringLiteral("Rich Text"), QStringLiteral("Excel 5"), QStringLiteral("Word Doc"),
            QStringLiteral("Lotus (WK3)"), QStringLiteral("HTML"), QStringLiteral("PDF") });

    auto* form = new QFormLayout;
    form->addRow(tr("Email to"), EmailToID);
    form->addRow(tr("Subject"), EmailSubject);
    form->addRow(tr("Message"), EmailMessage);
    form->addRow(tr("Report File Format"), FileFmt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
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
    FileFmt->setCurrentIndex(FileFmt->findText(QStringLiteral("PDF")));
    QDialog::showEvent(event);
}

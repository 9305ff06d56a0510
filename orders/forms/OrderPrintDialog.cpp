#include "orders/forms/OrderPrintDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DateEdit.h"
#include "platform/ui/KeyPreview.h"
#include "reports/PrintToFileRow.h"

OrderPrintDialog::OrderPrintDialog(QWidget* owner, const QString& title)
    : QDialog(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(title, this));
    auto* form = new QFormLayout;
    ReportDate = new TDateEdit(QDate::currentDate(), this);
    ReportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), ReportDate);
    DesignList = new QComboBox(this);
    DesignList->setEditable(true);
    DesignList->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Order Design "), DesignList);
    PrinterName = new QLabel(this);
    form->addRow(QString(), PrinterName);
    layout->addLayout(form);

    const PrintToFileRow fileRow = AddPrintToFileRow(*layout, this);
    PrintToFile = fileRow.box;
    FileTypes = fileRow.types;

    auto* buttons = new QGridLayout;
    const auto button = [this, buttons](const QString& caption, int row, int column) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        buttons->addWidget(b, row, column);
        return b;
    };
    NewDesignButton = button(QStringLiteral("New Design"), 0, 0);
    NewDesignButton->setToolTip(QStringLiteral("Change PO Design"));
    QPushButton* cancel = button(QStringLiteral("&Cancel"), 0, 1);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    PrintButton = button(QStringLiteral("P&rint"), 0, 2);
    PreviewButton = button(QStringLiteral("&Preview"), 1, 0);
    FaxButton = button(QStringLiteral("Fax"), 1, 1);
    FaxButton->setToolTip(QStringLiteral("Fax Online"));
    EmailButton = button(QStringLiteral("Email"), 1, 2);
    PrinterSetupButton = button(QStringLiteral("Printer &Setup"), 2, 0);
    layout->addLayout(buttons);

    auto* keys = new KeyPreview(this);
    keys->bindIf(Qt::Key_F4, [this] {
        if (!DesignList->hasFocus())
            return false;
        DesignList->showPopup();
        return true;
    });
}

void OrderPrintDialog::showEvent(QShowEvent* event)
{
    ReportDate->setDate(QDate::currentDate());
    QDialog::showEvent(event);
}

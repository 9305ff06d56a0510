/*
 * Lays out an order print dialog from top to bottom and hands back pointers to the widgets the
 * caller fills, reads or connects. Only Cancel and the F4 key get their behaviour here; the other
 * buttons do nothing until the caller connects them. The dialog is the parent of the widgets made
 * here, so the returned pointers must not be used after it is destroyed.
 */
#include "orders/OrderPrintControls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/KeyPreview.h"
#include "reports/PrintToFileRow.h"

OrderPrintControls BuildOrderPrintControls(QDialog& dialog, const QString& title)
{
    OrderPrintControls controls;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(title, &dialog));
    auto* form = new QFormLayout;
    controls.ReportDate = new QDateEdit(QDate::currentDate(), &dialog);
    controls.ReportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), controls.ReportDate);
    controls.DesignList = new QComboBox(&dialog);
    controls.DesignList->setEditable(true);
    // A design name may be typed, but Enter must not add the typed text to the list of designs.
    controls.DesignList->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Order Design "), controls.DesignList);
    controls.PrinterName = new QLabel(&dialog);
    form->addRow(QString(), controls.PrinterName);
    layout->addLayout(form);

    const PrintToFileRow fileRow = AddPrintToFileRow(*layout, &dialog);
    controls.PrintToFile = fileRow.box;
    controls.FileTypes = fileRow.types;

    auto* buttons = new QGridLayout;
    const auto button = [&dialog, buttons](const QString& caption, int row, int column) {
        auto* b = new QPushButton(caption, &dialog);
        // Push buttons in a QDialog are auto-default, so without this Enter in the date or design
        // field would press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b, row, column);
        return b;
    };
    controls.NewDesignButton = button(QStringLiteral("New Design"), 0, 0);
    controls.NewDesignButton->setToolTip(QStringLiteral("Change PO Design"));
    QPushButton* cancel = button(QStringLiteral("&Cancel"), 0, 1);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    controls.PrintButton = button(QStringLiteral("P&rint"), 0, 2);
    controls.PreviewButton = button(QStringLiteral("&Preview"), 1, 0);
    controls.FaxButton = button(QStringLiteral("Fax"), 1, 1);
    controls.FaxButton->setToolTip(QStringLiteral("Fax Online"));
    controls.EmailButton = button(QStringLiteral("Email"), 1, 2);
    controls.PrinterSetupButton = button(QStringLiteral("Printer &Setup"), 2, 0);
    layout->addLayout(buttons);

    auto* keys = new KeyPreview(&dialog);
    QComboBox* designs = controls.DesignList;
    // Captures a copy of the pointer, because controls is a local that is gone when the key is
    // pressed. Answers false unless the design list has the focus, so F4 opens the list only from
    // there.
    keys->bindIf(Qt::Key_F4, [designs] {
        if (!designs->hasFocus())
            return false;
        designs->showPopup();
        return true;
    });
    return controls;
}

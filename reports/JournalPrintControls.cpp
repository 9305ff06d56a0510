/*
 * Builds the shared lower part of a print dialog from top to bottom and hands the controls back in
 * a struct, so that the dialog can read them and connect its own actions. The dialog owns the
 * widgets.
 */
#include "reports/JournalPrintControls.h"

#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/PrintToFileRow.h"
#include "platform/ui/DateEdit.h"

JournalPrintControls AddJournalPrintControls(QDialog& dialog, QVBoxLayout& layout, QFormLayout& form)
{
    JournalPrintControls c;
    c.PrinterName = new QLabel(&dialog);
    form.addRow(QStringLiteral("Printer"), c.PrinterName);
    c.ReportDate = new TDateEdit(QDate::currentDate(), &dialog);
    c.ReportDate->setCalendarPopup(true);
    form.addRow(QStringLiteral("Report Date"), c.ReportDate);
    // The form joins the layout only after its last row, and the layout then owns it, so it must
    // not belong to another layout beforehand.
    layout.addLayout(&form);
    const PrintToFileRow toFile = AddPrintToFileRow(layout, &dialog);
    c.PrintToFile = toFile.box;
    c.FileFormat = toFile.types;
    auto* buttons = new QHBoxLayout;
    c.CancelBtn = new QPushButton(QStringLiteral("&Cancel"), &dialog);
    c.PrintBtn = new QPushButton(QStringLiteral("P&rint"), &dialog);
    c.PreviewBtn = new QPushButton(QStringLiteral("&Preview"), &dialog);
    c.PrinterSetupBtn = new QPushButton(QStringLiteral("Printer &Setup"), &dialog);
    for (QPushButton* button : { c.CancelBtn, c.PrintBtn, c.PreviewBtn, c.PrinterSetupBtn })
        buttons->addWidget(button);
    layout.addLayout(buttons);
    // Only Cancel is connected here; the caller connects the other three buttons.
    QObject::connect(c.CancelBtn, &QPushButton::clicked, &dialog, &QDialog::reject);
    return c;
}

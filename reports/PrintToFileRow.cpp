/*
 * Adds the file-output row to a print dialog, alone or beneath a journal's heading, printer and
 * date. AddJournalPrintHead calls AddPrintToFileRow for its last row, so both dialogs behave
 * alike, and each returns pointers to controls that the owner keeps.
 */
#include "reports/PrintToFileRow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>

#include "platform/report/ReportExport.h"
#include "platform/ui/DateEdit.h"

namespace {

// The list takes the first nine positions of the export table, 0 to 8, so its current index can be
// used as an export type directly.
constexpr int printToFileExportTypes = 9;

}

PrintToFileRow AddPrintToFileRow(QBoxLayout& layout, QWidget* owner)
{
    PrintToFileRow row;
    row.box = new QCheckBox(QStringLiteral("Print to f&ile"), owner);
    row.types = new QComboBox(owner);
    for (int position = 0; position < printToFileExportTypes; ++position)
        row.types->addItem(report::exportType(position).caption);
    row.types->setCurrentIndex(0);
    // The signal connected below fires only on a change, so the list has to be disabled by hand to
    // match the box, which starts unticked.
    row.types->setEnabled(false);
    QObject::connect(row.box, &QCheckBox::toggled, row.types, &QWidget::setEnabled);
    auto* line = new QHBoxLayout;
    line->addWidget(row.box);
    line->addWidget(row.types);
    layout.addLayout(line);
    return row;
}

JournalPrintHead AddJournalPrintHead(QBoxLayout& layout, QWidget* owner, const QString& caption)
{
    auto* title = new QLabel(caption, owner);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout.addWidget(title);
    JournalPrintHead head;
    auto* form = new QFormLayout;
    head.printerName = new QLabel(owner);
    form->addRow(QStringLiteral("Printer"), head.printerName);
    head.reportDate = new TDateEdit(QDate::currentDate(), owner);
    head.reportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), head.reportDate);
    layout.addLayout(form);
    head.toFile = AddPrintToFileRow(layout, owner);
    return head;
}

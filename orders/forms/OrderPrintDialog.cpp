/*
 * Builds the dialog that asks for date, design and output before an order is printed, and tracks
 * which design is meant. Picking from the list or through New Design sets chosenDesign_, and
 * DesignToUse prefers that over the text in the box.
 */
#include "orders/forms/OrderPrintDialog.h"

#include <optional>

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DateEdit.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

OrderPrintDialog::OrderPrintDialog(
    QWidget* owner, const QString& title, const QString& designCaption, bool faxes)
    : QDialog(owner)
{
    auto* layout = new QVBoxLayout(this);
    if (!title.isEmpty())
        layout->addWidget(new QLabel(title, this));
    auto* form = new QFormLayout;
    ReportDate = new TDateEdit(QDate::currentDate(), this);
    ReportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), ReportDate);
    DesignList = new QComboBox(this);
    DesignList->setEditable(true);
    DesignList->setInsertPolicy(QComboBox::NoInsert);
    // textActivated comes only from the user's choice, so the setEditText in DesignChosen does not
    // call it again.
    connect(DesignList, &QComboBox::textActivated, this,
        [this](const QString& design) { guarded([this, design] { DesignChosen(design); }); });
    form->addRow(designCaption, DesignList);
    PrinterName = new QLabel(this);
    form->addRow(QString(), PrinterName);
    layout->addLayout(form);

    const PrintToFileRow fileRow = AddPrintToFileRow(*layout, this);
    PrintToFile = fileRow.box;
    FileTypes = fileRow.types;

    auto* buttons = new QGridLayout;
    int placed = 0;
    // Fills rows of three in the order of the calls: the fifth button, with placed at 4, goes to
    // row 1, column 1. Auto-default is off so that Enter in a field does not press a button.
    const auto button = [this, buttons, &placed](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        buttons->addWidget(b, placed / 3, placed % 3);
        ++placed;
        return b;
    };
    NewDesignButton = button(QStringLiteral("New Design"));
    NewDesignButton->setToolTip(QStringLiteral("Change PO Design"));
    connect(NewDesignButton, &QPushButton::clicked, this, [this] { guarded([this] { NewDesignClick(); }); });
    QPushButton* cancel = button(QStringLiteral("&Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    PrintButton = button(QStringLiteral("P&rint"));
    PreviewButton = button(QStringLiteral("&Preview"));
    if (faxes) {
        FaxButton = button(QStringLiteral("Fax"));
        FaxButton->setToolTip(QStringLiteral("Fax Online"));
    }
    EmailButton = button(QStringLiteral("Email"));
    PrinterSetupButton = button(QStringLiteral("Printer &Setup"));
    layout->addLayout(buttons);

    auto* keys = new KeyPreview(this);
    // F4 is taken only while the design list has the focus; otherwise false lets it through.
    keys->bindIf(Qt::Key_F4, [this] {
        if (!DesignList->hasFocus())
            return false;
        DesignList->showPopup();
        return true;
    });
}

void OrderPrintDialog::DesignChosen(const QString& design)
{
    chosenDesign_ = design;
    DesignList->setEditText(design);
    PrinterName->setText(RequireReportModule().LoadReportPrinterDefaults(design));
}

void OrderPrintDialog::NewDesignClick()
{
    // Cleared before asking, so after a cancelled choice DesignToUse falls back to the text in the
    // list.
    chosenDesign_.clear();
    const std::optional<QString> design = RequireReportModule().ChooseDesignFile();
    if (!design)
        return;
    chosenDesign_ = *design;
    DesignList->setEditText(chosenDesign_);
}

QString OrderPrintDialog::DesignToUse() const
{
    return chosenDesign_.isEmpty() ? DesignList->currentText() : chosenDesign_;
}

// Each showing starts from today, which matters for a dialog kept past midnight; a date set before
// showing is overwritten.
void OrderPrintDialog::showEvent(QShowEvent* event)
{
    ReportDate->setDate(QDate::currentDate());
    QDialog::showEvent(event);
}

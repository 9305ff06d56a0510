#include "inquiries/forms/UBuyout.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "inquiries/ImportedOrderCommit.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

const QString kBuyoutCaption = QStringLiteral("Import XML Orders");
constexpr int kBuyoutHelp = 7601;

// Restores the cursor however the step ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}

TBuyout::TBuyout(TQZDM& module, QWidget* parent)
    : QDialog(parent)
    , module_(module)
{
    setObjectName(QStringLiteral("Buyout"));
    setWindowTitle(kBuyoutCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    FinishBtn = new QPushButton(QStringLiteral("&Finish"), this);
    ImportBtn = new QPushButton(QStringLiteral("&Import"), this);
    RejectsBtn = new QPushButton(QStringLiteral("&Rejects"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : { FinishBtn, ImportBtn, RejectsBtn, HelpBtn })
        tools->addWidget(button);
    tools->addStretch();
    layout->addLayout(tools);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Import File"), this));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    fileRow->addWidget(FileEdit, 1);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(BrowseBtn);
    layout->addLayout(fileRow);

    auto* numbering = new QGroupBox(QStringLiteral("PO &Number Assignment"), this);
    auto* numberingLayout = new QVBoxLayout(numbering);
    AssignNewNumbers = new QRadioButton(QStringLiteral("Assign new order number."), numbering);
    FileNumbers = new QRadioButton(QStringLiteral("Use order number from import file. "), numbering);
    AssignNewNumbers->setChecked(true);
    numberingLayout->addWidget(AssignNewNumbers);
    numberingLayout->addWidget(FileNumbers);
    layout->addWidget(numbering);
    AutoCommit = new QCheckBox(QStringLiteral("Automatically commit"), this);
    layout->addWidget(AutoCommit);
    Progress = new QProgressBar(this);
    Progress->setVisible(false);
    layout->addWidget(Progress);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { guarded([this] { importClick(); }); });
    connect(RejectsBtn, &QPushButton::clicked, this, [this] { guarded([this] { rejectClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kBuyoutHelp); });
    connect(FinishBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TBuyout::BrowseClick()
{
    FileRequest request;
    request.caption = kBuyoutCaption;
    request.startFolder = ExportFileFolder;
    request.filter = QStringLiteral("XML|*.xml|HTML|*.html;*.htm");
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileEdit->setText(*chosen);
}

void TBuyout::importClick()
{
    const QString path = FileEdit->text().trimmed();
    XmlOrderImport import(module_);
    import.FileNumbers = FileNumbers->isChecked();
    {
        const WaitCursor wait;
        import.Check(path);
    }
    if (import.OrderCount() == 0) {
        dialogs().showMessage(QStringLiteral("There are no orders to process in this file "));
        return;
    }
    const QString valid = QString::number(import.ValidOrders());
    QString question = QStringLiteral("There are ") + valid;
    if (import.RejectedOrders() > 0)
        question += QStringLiteral(" valid Purchase Orders, ") + QString::number(import.RejectedOrders())
            + QStringLiteral(" rejected lines. With Order Number(s) ") + import.RejectList()
            + QStringLiteral("\n   Do you wish to continue ?");
    else
        question += QStringLiteral(" valid Purchase Orders.\nDo you wish to continue ?");
    if (!dialogs().confirmYesNo(question))
        return;
    Progress->setVisible(true);
    QStringList run;
    {
        const WaitCursor wait;
        run = import.Write();
    }
    written_ << run;
    QString finished = QStringLiteral("Finished Importing Orders");
    if (import.FailedOrders() > 0)
        finished += QStringLiteral("\nAn error ocoured while writing ") + QString::number(import.FailedOrders())
            + QStringLiteral(" order(s) to the datadase.\nThese orders will not been deleted from the import file.");
    dialogs().showMessage(finished);
    RecalcImportedOrderTotals(module_.KQDATA, written_);
    if (AutoCommit->isChecked())
        CommitImportedOrders(module_, run, kBuyoutCaption);
    Progress->setVisible(false);
    if (!run.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Imported orders will now be removed from the import file "));
        import.RemoveWrittenOrders();
    }
}

void TBuyout::rejectClick()
{
    const QString path = FileEdit->text().trimmed();
    try {
        ShellExecuteFile(path, {}, QFileInfo(path).absolutePath());
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Could not open Rejects File"));
    }
}

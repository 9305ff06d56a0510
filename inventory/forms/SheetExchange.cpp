/*
 * Supplies the parts that spreadsheet exchange dialogs have in common: the file choice, and a
 * gauge with a button row wired to steps the caller passes in.
 */
#include "inventory/forms/SheetExchange.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

QString ChooseSheetFile(bool forWriting)
{
    FileRequest request;
    request.startFolder = DataFolder;
    request.filter = QStringLiteral("XLS|*.xls");
    request.defaultExtension = QStringLiteral("xls");
    const std::optional<QString> chosen
        = forWriting ? dialogs().chooseSaveFile(request) : dialogs().chooseOpenFile(request);
    // A cancelled choice gives no value and becomes an empty string; a name of blanks is trimmed
    // to the same, so callers have one case to test.
    return chosen.value_or(QString()).trimmed();
}

// The dialog is the parent of every widget made here, so the pointers returned are for use only
// and last as long as the dialog.
SheetExchangeControls AddSheetExchangeControls(QDialog& dialog, QVBoxLayout& layout, int helpTopic,
    std::function<void()> exportStep, std::function<void()> importStep)
{
    SheetExchangeControls controls;
    controls.gauge = new QProgressBar(&dialog);
    controls.gauge->setValue(0);
    layout.addWidget(controls.gauge);
    auto* buttons = new QHBoxLayout;
    controls.finish = new QPushButton(QStringLiteral("&Finish"), &dialog);
    controls.exportButton = new QPushButton(QStringLiteral("&Export"), &dialog);
    controls.exportButton->setToolTip(QStringLiteral("Export to  *.XLS File"));
    controls.importButton = new QPushButton(QStringLiteral("&Import"), &dialog);
    controls.importButton->setToolTip(QStringLiteral("Import from *.XLS File"));
    auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
    for (QPushButton* button : { controls.finish, controls.exportButton, controls.importButton, help })
        buttons->addWidget(button);
    layout.addLayout(buttons);
    QObject::connect(controls.finish, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Each step is moved into its connection and runs long after this function has returned, so it
    // must not hold references to the caller's local variables.
    QObject::connect(controls.exportButton, &QPushButton::clicked, &dialog,
        [step = std::move(exportStep)] { guarded([&step] { step(); }); });
    QObject::connect(controls.importButton, &QPushButton::clicked, &dialog,
        [step = std::move(importStep)] { guarded([&step] { step(); }); });
    QObject::connect(help, &QPushButton::clicked, &dialog, [helpTopic] { ShowHelpContext(helpTopic); });
    return controls;
}

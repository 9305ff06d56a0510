/*
 * Shows a small modal window that runs the pending special-processing steps and then closes
 * itself. The first show queues FormActivate, which runs SpecialProcessing within that one call
 * and lets it paint its progress through callbacks. InstallSpecialProcessing registers the
 * launcher that opens the window modally for a given first step.
 */
#include "maintenance/Usp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "maintenance/DataChecks.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DialogService.h"

Tsp::Tsp(TQZDM& data, int startStep, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , startStep_(startStep)
{
    setObjectName(QStringLiteral("sp"));
    setWindowTitle(QStringLiteral("Special Processing"));
    // The launcher keeps the window on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    Description = new QLabel(this);
    Description->setObjectName(QStringLiteral("Description"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setEnabled(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Description);
    layout->addWidget(ProgressBar1);
    layout->addWidget(OKBtn, 0, Qt::AlignRight);
    resize(360, 120);
}

void Tsp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // The zero timer fires once control is back in the event loop, so the window can appear
        // before the steps occupy the thread.
        QTimer::singleShot(0, this, &Tsp::FormActivate);
    }
}

void Tsp::FormActivate()
{
    // Set here too, so that a direct call before the first show does not lead to a second run.
    activated_ = true;
    SpecialProcessingFeedback feedback;
    feedback.describe = [this](const QString& text) {
        Description->setText(text);
        // The event loop stands still while the steps run; repaint() draws at once where a queued
        // update would wait.
        Description->repaint();
    };
    feedback.begin = [this](int rows) {
        // A step with 0 rows gets a maximum of 1, as 0 would show a busy indicator.
        ProgressBar1->setMaximum(qMax(rows, 1));
        ProgressBar1->setValue(0);
    };
    feedback.advance = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    feedback.finish = [this] { ProgressBar1->setValue(0); };
    try {
        SpecialProcessing(data_, TaxInUse(), feedback).Run(startStep_);
    } catch (...) {
        // Everything is caught here because an exception must not travel through Qt's event loop.
        handleApplicationException(std::current_exception());
        reject();
        return;
    }
    dialogs().showMessage(QStringLiteral("Special Processing Complete"));
    OKBtn->setEnabled(true);
    accept();
}

void InstallSpecialProcessing()
{
    SetSpecialProcessingLauncher([](TQZDM& data, int step) {
        Tsp window(data, step);
        window.exec();
    });
}

/*
 * Builds the entry form for a new job and copies its fields into a NewJobDetails for the job-cost
 * module. AddJobThroughDialog puts the code into the global NewJobCode, because the constructor
 * reads it from there, and leaves showing the dialog to the runDialog of the caller. OKClick
 * passes the details to AppendJob, whose result becomes the dialog result and finally the bool
 * that AddJobThroughDialog returns.
 */
#include "data/host/forms/UAddJob.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/ui/DialogService.h"

QString NewJobCode;

namespace {

// Adds a labelled edit with a length limit as the next row and returns it, so the order of the
// calls is the order on the form. The edit has no parent until the form joins the layout of the
// dialog.
QLineEdit* edit(QFormLayout* form, const QString& label, int maxLength)
{
    auto* line = new QLineEdit;
    line->setMaxLength(maxLength);
    form->addRow(label, line);
    return line;
}

} // namespace

TAddJob::TAddJob(TKQJCDM& jobCost, QWidget* parent)
    : QDialog(parent)
    , jobCost_(jobCost)
{
    setWindowTitle(QStringLiteral("Add New Job"));
    auto* form = new QFormLayout;
    job = edit(form, JobTerm + QLatin1Char(':'), 12);
    // NewJobCode must be set before the dialog is constructed; a later change does not reach the
    // edit. The edit cuts a code longer than the 12 characters allowed above.
    job->setText(NewJobCode);
    job->setReadOnly(true);
    description = edit(form, QStringLiteral("Description:"), 30);
    address1 = edit(form, QStringLiteral("Address:"), 30);
    address2 = edit(form, QString(), 30);
    city = edit(form, QStringLiteral("City:"), 15);
    state = edit(form, QStringLiteral("State:"), 4);
    zip = edit(form, QStringLiteral("Zip:"), 10);
    sitePhone = edit(form, QStringLiteral("Site Phone:"), 15);
    faxPhone = edit(form, QStringLiteral("Fax Phone:"), 15);
    miscPhone = edit(form, QStringLiteral("Misc Phone:"), 15);
    projectManager = edit(form, QStringLiteral("Project Manager:"), 30);
    for (int i = 0; i < 4; ++i)
        miscTitles[std::size_t(i)] = edit(form, QStringLiteral("Misc Title %1:").arg(i + 1), 30);
    prefix = edit(form, QStringLiteral("GL Account Prefix"), 22);
    costAccount = edit(form, QStringLiteral("GL Account"), 25);
    // labelForField finds the label that addRow created, so label and edit disappear together. The
    // two fields exclude each other: source 1 shows the account, while another source shows the
    // prefix if JCPrefixAccounts is set.
    form->labelForField(prefix)->setVisible(JCPrefixAccounts && JCAccountSource != 1);
    prefix->setVisible(JCPrefixAccounts && JCAccountSource != 1);
    form->labelForField(costAccount)->setVisible(JCAccountSource == 1);
    costAccount->setVisible(JCAccountSource == 1);

    billingMethod = new QComboBox;
    billingMethod->addItems({ QStringLiteral("Use Sernavo"), QStringLiteral("Use Contracts") });
    form->addRow(QStringLiteral("Billing Method"), billingMethod);
    billingLevel = new QComboBox;
    // Index 0 stands for the job itself, which moves the cost code segments up by one: the first
    // segment name gets index 1, the second index 2.
    billingLevel->addItem(QStringLiteral("Job"));
    billingLevel->addItems(CostCodeSegmentNames);
    form->addRow(QStringLiteral("Billing Level"), billingLevel);
    costAccountGroup = new QComboBox;
    costAccountGroup->addItems(
        { QStringLiteral("Group A"), QStringLiteral("Group B"), QStringLiteral("Group C") });
    form->addRow(QStringLiteral("Cost account &group"), costAccountGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddJob::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TAddJob::OKClick()
{
    if (description->text().isEmpty()) {
        dialogs().error(QStringLiteral("Description cannot be blank."));
        return;
    }
    NewJobDetails details;
    details.job = job->text();
    details.description = description->text();
    details.address1 = address1->text();
    details.address2 = address2->text();
    details.city = city->text();
    details.state = state->text();
    details.zip = zip->text();
    details.sitePhone = sitePhone->text();
    details.faxPhone = faxPhone->text();
    details.miscPhone = miscPhone->text();
    details.projectManager = projectManager->text();
    for (std::size_t i = 0; i < 4; ++i)
        details.miscTitles[i] = miscTitles[i]->text();
    // These three choices are passed on as list positions, for example 1 for Use Contracts and 2
    // for Group C. The order of the items in the constructor is therefore part of the data.
    details.billingMethod = billingMethod->currentIndex();
    details.billingLevel = billingLevel->currentIndex();
    details.costAccountGroup = costAccountGroup->currentIndex();
    // Prefix and account are copied whether visible or not; a hidden one is empty, as the user
    // could not type into it.
    details.prefix = prefix->text();
    details.costAccount = costAccount->text();
    if (jobCost_.AppendJob(details))
        accept();
    else
        reject();
}

bool AddJobThroughDialog(
    const QString& job, QWidget* parent, const std::function<int(QDialog& dialog)>& runDialog)
{
    // Tested first because the constructor below binds a reference to *KQJCDM. Without the module
    // NewJobCode also keeps its old value.
    if (KQJCDM == nullptr)
        return false;
    NewJobCode = job;
    TAddJob dialog(*KQJCDM, parent);
    // Only the value returned by runDialog counts, so it has to pass on the result of the dialog,
    // as exec() does.
    return runDialog(dialog) == QDialog::Accepted;
}

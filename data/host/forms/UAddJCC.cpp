/*
 * Asks for the details of a new cost code and supplies them to the job-cost module through a
 * callback. CreateCostCode installs the callback and then calls AddCostCode; when the module calls
 * back, a dialog runs through ShowAddJCC and its Details are returned, or an empty optional if it
 * was not accepted. Global settings read in the constructor decide which fields are visible and
 * whether the account is entered as a base account or a full one.
 */
#include "data/host/forms/UAddJCC.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/ui/DialogService.h"

std::function<int(TAddJCC&)> ShowAddJCC = [](TAddJCC& dialog) { return dialog.exec(); };

namespace {

// Job-cost accounts are base accounts when the job's GL prefix goes in front.
bool baseAccounts() { return GLPresent && JCPrefixAccounts; }

} // namespace

TAddJCC::TAddJCC(const QString& code, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add New Cost Code"));
    auto* form = new QFormLayout;
    costCode = new QLineEdit(code);
    costCode->setEnabled(false);
    form->addRow(CostCodeTerm + QLatin1Char(':'), costCode);
    description = new QLineEdit;
    description->setMaxLength(30);
    form->addRow(QStringLiteral("Desc:"), description);
    productionUnit = new QLineEdit;
    productionUnit->setMaxLength(30);
    form->addRow(QStringLiteral("Production unit description:"), productionUnit);

    costTypeBox = new QGroupBox(QStringLiteral("Cost Type"));
    auto* types = new QVBoxLayout(costTypeBox);
    costType = new QButtonGroup(this);
    const QStringList typeNames { QStringLiteral("Labor"), QStringLiteral("Materials"),
        QStringLiteral("Commitment"), QStringLiteral("Plant"), QStringLiteral("Overhead"),
        QStringLiteral("Other") };
    for (int i = 0; i < typeNames.size(); ++i) {
        auto* button = new QRadioButton(typeNames.at(i));
        types->addWidget(button);
        // The id is the position in typeNames, from 0 for Labor to 5 for Other, and Details
        // returns it as the cost type. Reordering the names would change the meaning of the
        // number.
        costType->addButton(button, i);
    }
    // With one button checked from the start in an exclusive group, checkedId yields 0 to 5 and
    // not -1. When the box is hidden, the cost type stays 0.
    costType->button(0)->setChecked(true);
    costTypeBox->setVisible(!StdCategoriesExist);

    costAccount = new QLineEdit;
    costAccount->setMaxLength(baseAccounts() ? GLBaseKeyWidth : GLAccountKeyWidth);
    costAccountLabel = new QLabel(QStringLiteral("Cost Account"));
    form->addRow(costAccountLabel, costAccount);
    // Sources 2 and 5 show the account. For other values label and edit are both hidden, and
    // Details then returns the account as an empty text.
    const bool accountShown = JCAccountSource == 2 || JCAccountSource == 5;
    costAccountLabel->setVisible(accountShown);
    costAccount->setVisible(accountShown);
    // editingFinished comes with Enter as well as with leaving the edit, so both run the check.
    connect(costAccount, &QLineEdit::editingFinished, this, [this] { CostAccountExit(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddJCC::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(costTypeBox);
    layout->addWidget(buttons);
}

bool TAddJCC::CostAccountExit()
{
    const QString account = costAccount->text();
    // A blank account, or no general-ledger module to look it up in, passes the check.
    if (account.trimmed().isEmpty() || !KQGLDM)
        return true;
    TKQGLDM& gl = *KQGLDM;
    TtbTable& table = baseAccounts() ? gl.GLBASE : gl.GLACCOUNTS;
    // Opened when needed and left open for later checks.
    if (!table.Active())
        table.Open();
    // Table, key field and key format must change together: BSBASE in GLBASE with FormatGLBase, or
    // AACCT in GLACCOUNTS with FormatGLAccount. Both searches ignore case.
    const bool found = baseAccounts()
        ? table.Locate(QStringLiteral("BSBASE"), FormatGLBase(account), loCaseInsensitive)
        : table.Locate(QStringLiteral("AACCT"), FormatGLAccount(account), loCaseInsensitive);
    if (found)
        return true;
    dialogs().error(
        baseAccounts() ? QStringLiteral("Base Account not found.") : QStringLiteral("Account not found."));
    costAccount->setFocus();
    return false;
}

void TAddJCC::OKClick()
{
    if (description->text().isEmpty()) {
        dialogs().error(QStringLiteral("Description cannot be blank."));
        return;
    }
    accept();
}

NewCostCodeDetails TAddJCC::Details() const
{
    NewCostCodeDetails details;
    details.description = description->text();
    details.productionUnit = productionUnit->text();
    details.costType = costType->checkedId();
    details.costAccount = costAccount->text();
    return details;
}

void AskNewCostCodesWithDialog(TKQJCDM& jobCost)
{
    // The lambda captures nothing, so the module can keep it after this function returns. It
    // builds a new dialog per code, so nothing entered for one code carries over to the next.
    jobCost.AskNewCostCode = [](const QString& code) -> std::optional<NewCostCodeDetails> {
        TAddJCC dialog(code);
        if (ShowAddJCC(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Details();
    };
}

bool CreateCostCode(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode)
{
    // Has to come before AddCostCode, which asks for missing details through this callback. It
    // replaces a callback set earlier.
    AskNewCostCodesWithDialog(jobCost);
    return jobCost.AddCostCode(job, extra, costCode);
}

/*
 * Shows a vendor's insurance as four read-only blocks, two to a page. The constructor looks up the
 * six fields of a block in the host's supplier table with one call and passes the values by
 * position to block, which turns them into texts and a check box. ShowSupplierInsurance reads the
 * captions afresh, builds the dialog on the stack and returns the result of run or exec.
 */
#include "orders/forms/UPOEntrySupplierIns.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/host/UKQAPDM.h"
#include "orders/VendorDetails.h"
#include "platform/db/Table.h"

namespace {

// The host vendor fields of each block, by prefix.
const char* const prefixes[] = { "VGLI", "VAI", "VWCI", "VUI" };

QGroupBox* block(QWidget* parent, const QString& caption, const QString& prefix, const QVariantList& values)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(prefix);
    auto* form = new QFormLayout(box);
    const char* const captions[]
        = { "Company", "Policy Number", "Effective Date", "Expiration Date", "Limit" };
    for (int n = 0; n < 5; ++n) {
        auto* edit = new QLineEdit(box);
        edit->setReadOnly(true);
        // value(n) gives an invalid variant past the end of the list, so a vendor without data
        // gets empty texts and a limit formatted from 0 instead of a failed access.
        const QVariant& value = values.value(n);
        // The limit is known by its position, 4; dates are known by their type, so an effective or
        // expiration value that is no date is shown as trimmed text.
        edit->setText(n == 4                         ? MoneyText(value.toDouble())
                : value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("MM/dd/yyyy"))
                                                     : value.toString().trimmed());
        form->addRow(QLatin1String(captions[n]), edit);
    }
    auto* proof = new QCheckBox(QStringLiteral("Proof Required"), box);
    proof->setChecked(values.value(5).toInt() != 0);
    proof->setEnabled(false);
    form->addRow(proof);
    return box;
}

}

TPOEntrySupplierIns::TPOEntrySupplierIns(
    const QString& vendor, const std::array<QString, 4>& captions, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("POEntrySupplierIns"));
    setWindowTitle(QStringLiteral("Vendor Insurance Details"));
    auto* pages = new QTabWidget(this);
    QWidget* page = nullptr;
    for (int n = 0; n < 4; ++n) {
        // Even n starts a page: n = 0 and 1 go on Insurance 1, n = 2 and 3 on Insurance 2.
        if (n % 2 == 0) {
            page = new QWidget(pages);
            new QHBoxLayout(page);
            pages->addTab(page, QStringLiteral("Insurance %1").arg(n / 2 + 1));
        }
        const QString prefix = QLatin1String(prefixes[n]);
        QVariantList values;
        // Without the host module or a vendor code, values stays empty and the block is still
        // built, so all four entries of Blocks are set.
        if (KQAPDM != nullptr && !vendor.trimmed().isEmpty()) {
            TtbTable& vendors = KQAPDM->KQSUPPLIERS;
            if (!vendors.Active())
                vendors.Open();
            // The field order must match the positions block reads: company, policy, effective,
            // expiration, limit, then proof at 5. For n = 0 the names run from VGLICMP to VGLIPR.
            values = vendors
                         .Lookup(QStringLiteral("VENDOR"), vendor,
                             prefix + QStringLiteral("CMP;") + prefix + QStringLiteral("POL;") + prefix
                                 + QStringLiteral("EFF;") + prefix + QStringLiteral("EXP;") + prefix
                                 + QStringLiteral("LIM;") + prefix + QStringLiteral("PR"))
                         .toList();
        }
        Blocks[std::size_t(n)] = block(page, captions[std::size_t(n)], prefix, values);
        page->layout()->addWidget(Blocks[std::size_t(n)]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
}

int ShowSupplierInsurance(QWidget* parent, const QString& vendor, const std::function<int(QDialog&)>& run)
{
    TPOEntrySupplierIns dialog(vendor, InsuranceBlockCaptions(QZDM->KQDATA), parent);
    return run ? run(dialog) : dialog.exec();
}

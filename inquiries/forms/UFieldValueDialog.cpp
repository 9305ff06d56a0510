/*
 * Asks for one field out of a list and a value, and hands both back as text once the dialog is
 * accepted.
 */
#include "inquiries/forms/UFieldValueDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TFieldValueDialog::TFieldValueDialog(
    const QString& caption, const QStringList& fields, const QString& defaultField, QWidget* parent)
    : QDialog(parent)
    , FieldBox(new QComboBox(this))
    , ValueEdit(new QLineEdit(this))
{
    setWindowTitle(caption);
    // An entry "supplier\tVendor Code" shows Vendor Code and stores supplier as the item's data,
    // which Field() returns.
    for (const QString& entry : fields)
        FieldBox->addItem(entry.section(u'\t', 1), entry.section(u'\t', 0, 0));
    // MatchFixedString ignores case. A default that isn't in the list gives -1, which max turns
    // into the first entry.
    const int chosen = FieldBox->findData(defaultField, Qt::UserRole, Qt::MatchFixedString);
    FieldBox->setCurrentIndex(std::max(0, chosen));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Field"), FieldBox);
    layout->addRow(QStringLiteral("Value"), ValueEdit);
    layout->addRow(buttons);
}

// With an empty field list there is no current item, and the result is an empty string.
QString TFieldValueDialog::Field() const { return FieldBox->currentData().toString(); }

QString TFieldValueDialog::Value() const { return ValueEdit->text(); }

/*
 * Runs a small modal notice that lives on the stack and returns once it is closed, so a caller can
 * refresh right after the call.
 */
#include "shell/LocationMaintenance.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

void ShowLocationMaintenance(QWidget* owner)
{
    QDialog window(owner);
    window.setObjectName(QStringLiteral("LocMaint"));
    window.setWindowTitle(QStringLiteral("Location Maintenance"));
    auto* text = new QLabel(QStringLiteral("Inventory locations are not built yet."), &window);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    // Close has the reject role and arrives as rejected; unconnected, the button would do nothing.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    window.exec();
}

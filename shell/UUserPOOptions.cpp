/*
 * Edits one user's order options directly in the caller's users table. The bound controls and
 * ChooseFormat change the table's current record, so changes stay pending there until OKBtnClick
 * posts them. Clicks on the allowed types run back through RebuildDefaultTypes, which narrows the
 * default type list to match. The table and data source are held by reference and must outlive the
 * dialog.
 */
#include "shell/UUserPOOptions.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "shell/BoundControls.h"
#include "shell/UserAdmin.h"

TUserPOOptions::TUserPOOptions(
    TtbTable& users, TDataSource& usersSource, const std::array<bool, 4>& companyUses, QWidget* parent)
    : QDialog(parent)
    , Pages(new QTabWidget(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , users_(users)
    , source_(usersSource)
    , companyUses_(companyUses)
{
    setObjectName(QStringLiteral("UserPOOptions"));
    setWindowTitle(QStringLiteral("Order Options"));

    auto* orderPage = new QWidget(Pages);
    DefaultType = BoundControl<TDBComboBox>(orderPage, source_, QStringLiteral("defaultpotype"));
    auto* orderForm = new QFormLayout;
    orderForm->addRow(QStringLiteral("Default Order Type"), DefaultType);
    auto* orderColumn = new QVBoxLayout(orderPage);
    orderColumn->addLayout(orderForm);
    orderColumn->addWidget(BoundCheckBox(
        orderPage, source_, QStringLiteral("allowpochg"), QStringLiteral("Allow Order Type Change")));
    orderColumn->addWidget(BoundCheckBox(
        orderPage, source_, QStringLiteral("pooverride"), QStringLiteral("Disallow Number Override")));
    orderColumn->addWidget(BoundCheckBox(orderPage, source_, QStringLiteral("printucpo"),
        QStringLiteral("Allow Print of Uncommitted Orders")));
    auto* numbering = new QGroupBox(QStringLiteral("Order Number Control"), orderPage);
    auto* numberingForm = new QFormLayout(numbering);
    numberingForm->addRow(
        QStringLiteral("Next Order"), BoundControl<TDBEdit>(numbering, source_, QStringLiteral("nextpono")));
    numberingForm->addRow(
        QStringLiteral("Prefix"), BoundControl<TDBEdit>(numbering, source_, QStringLiteral("poprefix")));
    orderColumn->addWidget(numbering);
    auto* types = new QGroupBox(QStringLiteral("Order Type Controls"), orderPage);
    auto* typesColumn = new QVBoxLayout(types);
    const char* allowCaptions[] = { "Allow Purchase Orders", "Allow Blanket Orders", "Allow Unit Rate Orders",
        "Allow Subcontract Orders" };
    // Arrays count from 0 and field names from 1: n = 2 binds potype3 under "Allow Unit Rate
    // Orders".
    for (int n = 0; n < 4; ++n) {
        AllowType[std::size_t(n)] = BoundCheckBox(
            types, source_, QStringLiteral("potype%1").arg(n + 1), QLatin1String(allowCaptions[n]));
        // A type the company does not use stays visible but cannot be clicked, whatever the user's
        // record says.
        AllowType[std::size_t(n)]->setEnabled(companyUses_[std::size_t(n)]);
        // clicked comes from the user's action, not from the box following the record.
        // RebuildDefaultTypes reads the field rather than the box, so the box must have written
        // its new state to the record by then.
        connect(AllowType[std::size_t(n)], &QCheckBox::clicked, this, &TUserPOOptions::RebuildDefaultTypes);
        typesColumn->addWidget(AllowType[std::size_t(n)]);
    }
    orderColumn->addWidget(types);
    Pages->addTab(orderPage, QStringLiteral("Order Controls"));

    auto* formatPage = new QWidget(Pages);
    auto* formatGrid = new QFormLayout(formatPage);
    const char* formatCaptions[] = { "Purchase Order Format", "Blanket Order Format",
        "Unit Rate Order Format", "Subcontract Order Format" };
    // Listed in full because the first name carries no number while the others carry 2 to 4, so
    // they cannot be built from n like the poformat names.
    const char* overrideFields[] = { "podesignchg", "podesign2chg", "podesign3chg", "podesign4chg" };
    for (int n = 0; n < 4; ++n) {
        Format[std::size_t(n)]
            = BoundControl<TDBEdit>(formatPage, source_, QStringLiteral("poformat%1").arg(n + 1));
        FormatButton[std::size_t(n)] = new QPushButton(QStringLiteral("..."), formatPage);
        FormatButton[std::size_t(n)]->setObjectName(QStringLiteral("FormatButton%1").arg(n + 1));
        FormatButton[std::size_t(n)]->setFixedWidth(28);
        // n is captured by value, as the loop variable is gone by the time of a click;
        // ChooseFormat takes the type from 1 to 4.
        connect(
            FormatButton[std::size_t(n)], &QPushButton::clicked, this, [this, n] { ChooseFormat(n + 1); });
        auto* row = new QHBoxLayout;
        row->addWidget(Format[std::size_t(n)]);
        row->addWidget(FormatButton[std::size_t(n)]);
        row->addWidget(BoundCheckBox(
            formatPage, source_, QLatin1String(overrideFields[n]), QStringLiteral("Allow Override")));
        formatGrid->addRow(QLatin1String(formatCaptions[n]), row);
    }
    Pages->addTab(formatPage, QStringLiteral("Format Controls"));

    auto* receiptPage = new QWidget(Pages);
    auto* receiptForm = new QFormLayout(receiptPage);
    const char* limitCaptions[] = { "Purchase Order Line Override Limit ", "Blanket Order Override Limit ",
        "Unit Rate Order Rate Override Limit ", "Subcontract Line Override Limit " };
    // The type number sits inside the field name: n = 1 binds po2oramt, the blanket order limit.
    for (int n = 0; n < 4; ++n) {
        OverrideLimit[std::size_t(n)]
            = BoundControl<TDBEdit>(receiptPage, source_, QStringLiteral("po%1oramt").arg(n + 1));
        receiptForm->addRow(QLatin1String(limitCaptions[n]), OverrideLimit[std::size_t(n)]);
    }
    Pages->addTab(receiptPage, QStringLiteral("Receipt Controls"));

    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TUserPOOptions::OKBtnClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(OKBtn, 0, Qt::AlignRight);
    // Fills the list for the first showing; DefaultType must exist by now.
    RebuildDefaultTypes();
}

// Combines the company's flags, fixed at construction, with the user's flags as they stand in the
// current record, pending changes included. If the company uses types 1, 2 and 4 and the user is
// allowed 1, 3 and 4, the items are "Purchase Order" with 1 and "Subcontract" with 4, each caption
// and number parted by a tab.
void TUserPOOptions::RebuildDefaultTypes()
{
    std::array<bool, 4> allowed {};
    for (int n = 0; n < 4; ++n)
        allowed[std::size_t(n)] = users_.FieldByName(QStringLiteral("potype%1").arg(n + 1)).AsBoolean();
    QStringList items;
    for (const DefaultOrderTypeChoice& choice : DefaultOrderTypeChoices(companyUses_, allowed))
        items << choice.caption + QLatin1Char('\t') + QString::number(choice.type);
    DefaultType->SetItems(items);
}

void TUserPOOptions::ChooseFormat(int orderType)
{
    FileRequest request;
    request.startFolder = ReportFolder;
    request.filter = QStringLiteral("Crystal Reports (*.crs)|*.crs");
    // A cancelled choice returns before the table is touched, so it does not start an edit.
    const std::optional<QString> chosen = dialogs().chooseOpenFile(request);
    if (!chosen)
        return;
    // The record must be in an editing state before the field is set. A table that is already
    // editing or inserting is left as it is, so the other pending changes are kept.
    if (users_.State() == TDataSetState::dsBrowse)
        users_.Edit();
    // A choice of "reports/order.crs" stores "order.crs", so the folder it was picked from is
    // lost.
    users_.FieldByName(QStringLiteral("poformat%1").arg(orderType))
        .SetAsString(QFileInfo(*chosen).fileName());
}

void TUserPOOptions::OKBtnClick()
{
    // Enter can press the default button while an edit still has the focus, with typed text not
    // yet in the record. The edits are flushed before the state is tested, because a flush may be
    // what puts the table into editing.
    for (TDBEdit* edit : findChildren<TDBEdit*>())
        edit->UpdateRecord();
    // If Post throws, accept is not reached and the dialog stays open with the change pending.
    if (users_.State() != TDataSetState::dsBrowse)
        users_.Post();
    accept();
}

// The pages of the settings window, in tab order. Bound controls carry the
// name of their CONTROL field; plain controls the name of the value they
// stand for (POCTRL field, "reqpouser1", ...).

#include "shell/UControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "data/host/KQGlobals.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "shell/ControlFormWidgets.h"

using namespace controlform;

namespace {

const QString unitCostWarning = QStringLiteral(
    "Changing this setting has serious implications to the integration with Job Cost and AP.\r"
    "Do not change this setting unless all orders sent through to JC have also been invoiced.\r"
    "It is recommended that this setting be off unless the unit cost information is required \r"
    "by a billing rate table because the unit rate information can be derived in JC without sending this "
    "information.");

// The field name doubles as the object name. The event filter turns that name back into a field,
// so the two must stay the same.
TDBEdit* boundEdit(TDataSource* source, const char* field)
{
    auto* edit = named(new TDBEdit, QLatin1String(field));
    edit->SetDataSource(source);
    edit->SetDataField(QLatin1String(field));
    return edit;
}

TDBCheckBox* boundCheck(TDataSource* source, const QString& caption, const char* field)
{
    auto* box = named(new TDBCheckBox, QLatin1String(field));
    box->setText(caption);
    box->SetDataSource(source);
    box->SetDataField(QLatin1String(field));
    return box;
}

TDBComboBox* boundSeparator(TDataSource* source, const char* field)
{
    auto* list = named(new TDBComboBox, QLatin1String(field));
    // The blank first item lets the user choose no separator; with free text off, the choice is
    // limited to this list.
    list->SetItems(QStringList { QString() } + SeparatorChoices());
    list->SetFreeText(false);
    list->SetDataSource(source);
    list->SetDataField(QLatin1String(field));
    return list;
}

// No data source is attached, so the box changes nothing in CONTROL by itself; its state is copied
// to and from the editor under this name.
QCheckBox* plainCheck(const QString& caption, const QString& name)
{
    return named(new QCheckBox(caption), name);
}

QWidget* page(QLayout* layout)
{
    auto* widget = new QWidget;
    auto* outer = new QVBoxLayout(widget);
    outer->addLayout(layout);
    // The stretch takes up the spare height, which keeps the controls together at the top of a
    // tall window.
    outer->addStretch();
    return widget;
}

QGroupBox* group(const QString& caption, QLayout* layout)
{
    auto* box = new QGroupBox(caption);
    // The box takes ownership of the layout, and the widgets in it become children of the box, so
    // callers have nothing to delete.
    box->setLayout(layout);
    return box;
}

}

QWidget* TControlForm::BuildPOSettings()
{
    auto* numbers = new QFormLayout;
    addRow(numbers, QStringLiteral("Next Order No"), digitsEdit(QStringLiteral("ponextno"), 6));
    addRow(numbers, QStringLiteral("Next Receipt No"), boundEdit(&dsControl_, "nextreceiptno"));
    addRow(numbers, QStringLiteral("Next Return Authority No"), digitsEdit(QStringLiteral("ranextno"), 9));
    auto* taxGroup = named(new TDBComboBox, QStringLiteral("defaulttaxgrp"));
    taxGroup->SetItems(editor_.taxGroups);
    // Free text allows a tax group that is not in the editor's list.
    taxGroup->SetFreeText(true);
    taxGroup->SetDataSource(&dsControl_);
    taxGroup->SetDataField(QStringLiteral("defaulttaxgrp"));
    addRow(numbers, QStringLiteral("Default Tax Group"), taxGroup);
    // The label can be looked up only once its row is in the layout, so this must follow addRow.
    // Label and list are greyed together when tax is not in use.
    numbers->labelForField(taxGroup)->setEnabled(TaxInUse());
    taxGroup->setEnabled(TaxInUse());

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(boundCheck(&dsControl_, QStringLiteral("Control Estimate Overruns"), "useestoverun"));
    boxes->addWidget(plainCheck(QStringLiteral("Force New Lines on CO's"), QStringLiteral("comodlines")));
    auto* unapproved = new QHBoxLayout;
    unapproved->addWidget(new QLabel(QStringLiteral("Commit Subcontract CO's with a ")));
    unapproved->addWidget(
        plainCheck(QStringLiteral("Reporting Status of Unapproved"), QStringLiteral("subapprvstatus")));
    unapproved->addStretch();
    boxes->addLayout(unapproved);
    boxes->addWidget(
        plainCheck(QStringLiteral("Show Pricelists on Orders"), QStringLiteral("showpricelists")));
    TDBCheckBox* unitCosts = boundCheck(&dsControl_, QStringLiteral("Send Unit Costs to JC"), "useunits");
    // The clicked signal comes from the user's own press and not from a record being loaded into
    // the box. The warning appears when the box is turned on and when it is turned off, and it
    // does not undo the change.
    connect(unitCosts, &QCheckBox::clicked, this, [] { dialogs().warning(unitCostWarning); });
    boxes->addWidget(unitCosts);
    boxes->addWidget(boundCheck(&dsControl_, QStringLiteral("Send COs as Approved"), "autocommitcos"));
    QCheckBox* currency = plainCheck(QStringLiteral("Use Foreign Currency"), QStringLiteral("useforex"));
    // The box shows the setting but cannot be changed by the user on this page.
    currency->setEnabled(false);
    boxes->addWidget(currency);
    boxes->addWidget(
        plainCheck(QStringLiteral("Show warnings on Estimate Overruns"), QStringLiteral("estovrwarn")));
    boxes->addWidget(
        boundCheck(&dsControl_, QStringLiteral("Use Advanced Approval System"), "useextapprval"));
    boxes->addWidget(boundCheck(&dsControl_, QStringLiteral("Use Rich Text Formating"), "usertf"));

    auto* requisitions = new QFormLayout;
    // Both lists offer the same mappings and differ only in name, which is what keeps their two
    // values apart.
    addRow(requisitions, QStringLiteral("Send to PO User Field 1"),
        choiceList(QStringLiteral("reqpouser1"), editor_.requisitionMappings));
    addRow(requisitions, QStringLiteral("Send to PO User Field 2"),
        choiceList(QStringLiteral("reqpouser2"), editor_.requisitionMappings));

    auto* layout = new QVBoxLayout;
    layout->addLayout(numbers);
    layout->addLayout(boxes);
    layout->addWidget(group(QStringLiteral("Requisition Options"), requisitions));
    return page(layout);
}

QWidget* TControlForm::BuildInsurance()
{
    auto* layout = new QFormLayout;
    for (int type = 1; type <= 4; ++type) {
        // Types count from 1 and the names from 0. A blank name for type 3 gives the caption
        // "Insurance type 3 Controls", while a name such as Liability gives "Liability Insurance".
        const QString insurance = editor_.insuranceTypes[std::size_t(type - 1)];
        addRow(layout,
            insurance.trimmed().isEmpty() ? QStringLiteral("Insurance type %1 Controls").arg(type)
                                          : insurance + QStringLiteral(" Insurance"),
            choiceList(QStringLiteral("subins%1").arg(type), InsuranceLevelNames()));
    }
    return page(layout);
}

QWidget* TControlForm::BuildFileLocations()
{
    auto* layout = new QFormLayout;
    const auto macroRow = [&](const QString& caption, const char* field) {
        auto* button
            = named(new QPushButton(QStringLiteral("...")), QLatin1String(field) + QStringLiteral("Btn"));
        // The field pointer is copied into the handler, which outlives this method. That holds
        // because callers pass string literals; a temporary string would be gone by the time of
        // the click.
        connect(button, &QPushButton::clicked, this, [this, field] { PickMacro(QLatin1String(field)); });
        TDBEdit* edit = boundEdit(&dsControl_, field);
        layout->addRow(caption, withButton(edit, button));
    };
    macroRow(QStringLiteral("JC/EQ Direct Cost Macro"), "jcdcmacro");
    macroRow(QStringLiteral("JC Commitment Macro"), "jccmmacro");
    macroRow(QStringLiteral("AP Invoice Macro"), "apinmacro");

    auto* picker = named(new QComboBox, QStringLiteral("LocationPicker"));
    // The activated signal fires on a choice by the user only, so filling or repositioning the
    // list from code does not set the default location.
    connect(picker, &QComboBox::activated, this,
        [this, picker](int index) { editor_.SetDefaultLocation(picker->itemText(index)); });
    auto* newLocation = named(new QPushButton(QStringLiteral("...")), QStringLiteral("LocationBtn"));
    connect(newLocation, &QPushButton::clicked, this, &TControlForm::LocationButtonClick);
    TDBEdit* stored = boundEdit(&dsControl_, "defaultlocation");
    // The stored location is shown beside the picker but cannot be typed over, so a change made
    // here has to pass through SetDefaultLocation.
    stored->SetReadOnly(true);
    auto* location = withButton(picker, newLocation);
    location->layout()->addWidget(stored);
    layout->addRow(QStringLiteral("Default Stock Location"), location);
    layout->addRow(
        QString(), boundCheck(&dsControl_, QStringLiteral("Auto Import after Sending"), "autoimport"));

    // Works like macroRow, with the same need for string literals, but its buttons choose a folder
    // instead of a macro.
    const auto folderRow = [&](const QString& caption, const char* field) {
        auto* button
            = named(new QPushButton(QStringLiteral("...")), QLatin1String(field) + QStringLiteral("Btn"));
        connect(button, &QPushButton::clicked, this, [this, field] { PickFolder(QLatin1String(field)); });
        layout->addRow(caption, withButton(boundEdit(&dsControl_, field), button));
    };
    folderRow(QStringLiteral("Location of Export file"), "exporttextfile");
    folderRow(QStringLiteral("Macro File Location"), "macrofilelocation");

    auto* fax = named(new TDBComboBox, QStringLiteral("faxname"));
    // The printers are read once, when the page is built. Free text still allows a name that is
    // not among those installed on this machine.
    fax->SetItems(report::printers().installedPrinters());
    fax->SetFreeText(true);
    fax->SetDataSource(&dsControl_);
    fax->SetDataField(QStringLiteral("faxname"));
    layout->addRow(QStringLiteral("Fax Printer Name"), fax);
    return page(layout);
}

// An account entry with its lookup button and description label.
QWidget* TControlForm::AccountRow(const ControlAccount& account)
{
    auto* button = named(new QPushButton(QStringLiteral("...")), account.field + QStringLiteral("Btn"));
    // The field name is copied into the handler, so a later click does not depend on the account
    // reference passed in here.
    connect(
        button, &QPushButton::clicked, this, [this, field = account.field] { AccountLookupClick(field); });
    // The Latin-1 bytes are a temporary that lasts until the end of this statement, so boundEdit
    // must not keep the pointer it is given.
    TDBEdit* edit = boundEdit(&dsControl_, account.field.toLatin1().constData());
    // This puts the entry under the form's event filter, which removes the account mask on focus
    // and restores it on leaving.
    edit->installEventFilter(this);
    QWidget* row = withButton(edit, button);
    // ShowAccountLabel finds the description label by this name, and the label stays empty until a
    // description is set.
    row->layout()->addWidget(named(new QLabel, account.label));
    return row;
}

QWidget* TControlForm::BuildGLAccounts()
{
    auto* layout = new QFormLayout;
    // The clearing account is left out because BuildSMIntegration makes its entry; a second one
    // here would share its object name and make lookups by name ambiguous.
    for (const ControlAccount& account : ControlAccounts())
        if (account.field != QLatin1String("smclearing"))
            layout->addRow(account.caption, AccountRow(account));
    return page(layout);
}

QWidget* TControlForm::BuildInterface()
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(boundCheck(
        &dsControl_, QStringLiteral("Use invoice reference 2 field for stock location"), "usesnref1"));
    layout->addWidget(
        boundCheck(&dsControl_, QStringLiteral("Update from invoices with job references"), "snjobitems"));
    TDBCheckBox* issues = boundCheck(&dsControl_, QStringLiteral("Create job cost issues"), "snjiissues");
    // Unlike clicked, toggled also fires when a loaded record changes the box, so the dependent
    // controls follow the data as well as the user.
    connect(issues, &QCheckBox::toggled, this, &TControlForm::UpdateDependentControls);
    layout->addWidget(issues);
    auto* defaults = new QFormLayout;
    for (const auto& [field, caption] : { std::pair { "sndefaultjcc", "Default Cost Code" },
             std::pair { "sndefaultcat", "Issue Category" } }) {
        TDBEdit* edit = boundEdit(&dsControl_, field);
        auto* label
            = named(new QLabel(QLatin1String(caption)), QLatin1String(field) + QStringLiteral("Label"));
        // The row holds a container with the entry and its button, so the label is tied to the
        // entry explicitly.
        label->setBuddy(edit);
        auto* button
            = named(new QPushButton(QStringLiteral("...")), QLatin1String(field) + QStringLiteral("Btn"));
        connect(button, &QPushButton::clicked, this,
            [this, field] { HostCodeLookupClick(QLatin1String(field)); });
        defaults->addRow(label, withButton(edit, button));
    }
    layout->addWidget(group(QStringLiteral("Sernavo JC Issue Defaults"), defaults));
    return page(layout);
}

QWidget* TControlForm::BuildOrderTypes()
{
    // Column 0 holds the captions, 1 the section sizes and 2 the separators. The job row uses
    // plain controls, while the location and user rows are bound to CONTROL.
    auto* controls = new QGridLayout;
    controls->addWidget(new QLabel(QStringLiteral("Increment Section Size")), 0, 1);
    controls->addWidget(new QLabel(QStringLiteral("Separator")), 0, 2);
    controls->addWidget(new QLabel(QStringLiteral("Job Numbers")), 1, 0);
    controls->addWidget(digitsEdit(QStringLiteral("jobinclength"), 1), 1, 1);
    controls->addWidget(separatorList(QStringLiteral("jobsep")), 1, 2);
    controls->addWidget(new QLabel(QStringLiteral("Location Numbers")), 2, 0);
    controls->addWidget(boundEdit(&dsControl_, "locincrement"), 2, 1);
    controls->addWidget(boundSeparator(&dsControl_, "locseparator"), 2, 2);
    controls->addWidget(new QLabel(QStringLiteral("User Numbers")), 3, 0);
    controls->addWidget(boundEdit(&dsControl_, "userincrement"), 3, 1);
    controls->addWidget(boundSeparator(&dsControl_, "userseparator"), 3, 2);

    auto* types = new QVBoxLayout;
    // Types run from 1 to 4 while the captions are indexed from 0, so usepo1 takes the first
    // caption.
    for (int type = 1; type <= 4; ++type)
        types->addWidget(plainCheck(typeCaptions[type - 1], QStringLiteral("usepo%1").arg(type)));

    auto* layout = new QVBoxLayout;
    layout->addWidget(group(QStringLiteral("Order Number Controls"), controls));
    layout->addWidget(group(QStringLiteral("Order Type Control"), types));
    return page(layout);
}

QWidget* TControlForm::BuildNumberAssignment()
{
    const QString nextNumberCaptions[3] = { QStringLiteral("Next Blanket Number"),
        QStringLiteral("Next Unit Rate Number"), QStringLiteral("Next Subcontract Number") };
    auto* layout = new QGridLayout;
    for (int type = 1; type <= 4; ++type) {
        auto* fields = new QFormLayout;
        QComboBox* method = choiceList(MethodField(type), NumberingMethodNames(type));
        // The signal is connected after the list has been made, so it does not run for changes
        // during creation. Later it fires for changes by code as well as by the user, which keeps
        // the type's controls in step with its method.
        connect(
            method, &QComboBox::currentIndexChanged, this, [this, type] { UpdateNumberingControls(type); });
        addRow(fields, QStringLiteral("Number Retrieval Method"), method);
        // Type 1 gets no next number row here, so the captions start at type 2: type 2 reads index
        // 0, the blanket number, and type 4 reads index 2, the subcontract number.
        if (type != 1)
            addRow(fields, nextNumberCaptions[type - 2], digitsEdit(NextNumberField(type), 9));
        auto* prefix = named(new QLineEdit, OrderTypeField(type, "prefix"));
        prefix->setMaxLength(2);
        addRow(fields, QStringLiteral("Prefix"), prefix);
        addRow(fields, QStringLiteral("Separator"), separatorList(OrderTypeField(type, "sep")));
        addRow(
            fields, QStringLiteral("Increment Section Size"), digitsEdit(OrderTypeField(type, "segsize"), 1));
        // The four groups fill two columns row by row: type 1 lands in row 0, column 0, type 2 in
        // row 0, column 1, and type 3 in row 1, column 0.
        layout->addWidget(group(typeCaptions[type - 1], fields), (type - 1) / 2, (type - 1) % 2);
    }
    return page(layout);
}

QWidget* TControlForm::BuildAutoCO()
{
    auto* layout = new QFormLayout;
    // A row given only a widget spans both columns of the form. Nothing on this page is bound to
    // CONTROL, so its values have to be copied through the editor.
    layout->addRow(plainCheck(QStringLiteral("Auto Commit Change Orders"), QStringLiteral("autocommit")));
    layout->addRow(plainCheck(QStringLiteral("Show Auto Change Order Dialog"), QStringLiteral("showcodlg")));
    layout->addRow(plainCheck(
        QStringLiteral("Create Auto Change Orders for Purchase Orders"), QStringLiteral("autocopo")));
    layout->addRow(plainCheck(
        QStringLiteral("Create Auto Change Orders for Subcontract Orders"), QStringLiteral("autocosub")));
    addRow(layout, QStringLiteral("Minimum Change Order Value to Create"),
        amountEdit(QStringLiteral("mincovalue")));
    addRow(layout, QStringLiteral("Maximum Value to Auto Commit"), amountEdit(QStringLiteral("maxcovalue")));
    return page(layout);
}

QWidget* TControlForm::BuildReportMenus()
{
    auto* layout = new QFormLayout;
    for (const auto& [name, caption] : { std::pair { "poformmenu", "Purchase Order Submenu" },
             std::pair { "coformmenu", "Change Order Submenu" },
             std::pair { "subformmenu", "Subcontract Submenu" },
             std::pair { "raformmenu", "Return Authority Submenu" } }) {
        QComboBox* list = choiceList(QLatin1String(name), editor_.menuGroups);
        // Making the list editable lets the user type a submenu that is not among the existing
        // menu groups.
        list->setEditable(true);
        addRow(layout, QLatin1String(caption), list);
    }
    return page(layout);
}

QWidget* TControlForm::BuildSMIntegration()
{
    auto* layout = new QFormLayout;
    TDBCheckBox* items = boundCheck(&dsControl_, QStringLiteral("Synchronize Items"), "syncsm");
    // As with the job cost issues box, toggled covers loaded data too, so the controls that depend
    // on this setting are also updated when the record changes it.
    connect(items, &QCheckBox::toggled, this, &TControlForm::UpdateDependentControls);
    layout->addRow(items);
    layout->addRow(
        boundCheck(&dsControl_, QStringLiteral("Synchronize Locations, Quantities and Costs"), "syncsmlocs"));
    // This relies on smclearing being the last account in the list. An account added after it
    // would appear here instead, and smclearing would have no entry, because BuildGLAccounts skips
    // it by name.
    const ControlAccount& clearing = ControlAccounts().back();
    QWidget* row = AccountRow(clearing);
    // The label is made by hand so that it has an object name by which it can be found; a caption
    // passed as plain text would give an unnamed one.
    auto* label = named(new QLabel(clearing.caption), QStringLiteral("smclearingLabel"));
    label->setBuddy(row);
    layout->addRow(label, row);
    return page(layout);
}

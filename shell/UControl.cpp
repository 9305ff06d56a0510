#include "shell/UControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "shell/ControlFormWidgets.h"
#include "shell/TaskWindows.h"
#include "shell/UGridDefaults.h"
#include "shell/UserRights.h"

using namespace controlform;

namespace {

constexpr int helpContext = 204;

const QStringList purchasingPages { QStringLiteral("PO Settings"),
    QStringLiteral("Subcontract Insurance Controls"), ControlPage::GridDefaults, ControlPage::OrderTypes,
    ControlPage::OrderNumberAssignment, QStringLiteral("Auto CO Options"), QStringLiteral("Report Sub-Menus"),
    ControlPage::POFormats };
const QStringList inventoryPages { ControlPage::GLStockAccounts, ControlPage::Interface,
    ControlPage::IVJournals, ControlPage::SMIntegration };

}

bool TControlForm::Execute(QWidget* parent)
{
    if (!ControlSettingsEditor::ClaimLock(*GFDM))
        return false;
    TControlForm form(*QZDM, *GFDM, parent);
    return form.exec() == QDialog::Accepted;
}

TControlForm::TControlForm(TQZDM& data, TGFDM& users, QWidget* parent)
    : QDialog(parent)
    , CanMaintainLocations(
          [] { return UserHasRight(QStringLiteral("po10")) || UserHasRight(QStringLiteral("ic11")); })
    , OpenLocationMaintenance(
          [](QWidget* owner) { ShowTaskWindowModally(QStringLiteral("TLocMaint"), owner); })
    , data_(data)
    , editor_(data, users)
    , dsControl_(&data.Control)
{
    setObjectName(QStringLiteral("ControlForm"));
    setWindowTitle(QStringLiteral("Data Folder Settings"));
    // A failed opening must not leave the lock behind: the destructor does
    // not run for a constructor that throws.
    try {
        editor_.OpenEditor([this](const QString& field, const QString& description) {
            ShowAccountLabel(field, description);
        });
        BuildPages();
        LoadUnboundControls();
        ShowPagesOfMode();
        UpdateDependentControls();
        RefreshLocations();
        editor_.ShowAccountDescriptions([this](const QString& field, const QString& description) {
            for (const ControlAccount& account : ControlAccounts())
                if (account.field == field)
                    findChild<QLabel*>(account.label)->setText(description);
        });
    } catch (const Exception&) {
        FinishEditing();
        throw;
    }

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { OKBtnClick(); }, KeyMoment::Release);
    keys->bindIf(Qt::Key_F4, [this] { return PressPickerOfFocus(); });
    resize(640, 520);
}

TControlForm::~TControlForm() { FinishEditing(); }

void TControlForm::BuildPages()
{
    PageControl = named(new QTabWidget(this), QStringLiteral("PageControl"));
    // Thirteen pages do not fit side by side: the bar scrolls and keeps each
    // caption whole rather than cutting every one.
    PageControl->setElideMode(Qt::ElideNone);
    PageControl->setUsesScrollButtons(true);
    PageControl->addTab(BuildPOSettings(), QStringLiteral("PO Settings"));
    PageControl->addTab(BuildInsurance(), QStringLiteral("Subcontract Insurance Controls"));
    PageControl->addTab(BuildFileLocations(), QStringLiteral("File Locations"));
    PageControl->addTab(BuildGLAccounts(), ControlPage::GLStockAccounts);
    PageControl->addTab(BuildGridDefaults(), ControlPage::GridDefaults);
    PageControl->addTab(BuildInterface(), ControlPage::Interface);
    PageControl->addTab(BuildOrderTypes(), ControlPage::OrderTypes);
    PageControl->addTab(BuildNumberAssignment(), ControlPage::OrderNumberAssignment);
    PageControl->addTab(BuildAutoCO(), QStringLiteral("Auto CO Options"));
    PageControl->addTab(BuildReportMenus(), QStringLiteral("Report Sub-Menus"));
    PageControl->addTab(BuildJournals(true), ControlPage::POFormats);
    PageControl->addTab(BuildJournals(false), ControlPage::IVJournals);
    PageControl->addTab(BuildSMIntegration(), ControlPage::SMIntegration);
    connect(PageControl, &QTabWidget::currentChanged, this, &TControlForm::PageChanged);

    OKBtn = named(new QPushButton(QStringLiteral("O&K")), QStringLiteral("OKBtn"));
    CancelBtn = named(new QPushButton(QStringLiteral("&Cancel")), QStringLiteral("CancelBtn"));
    HelpBtn = named(new QPushButton(QStringLiteral("&Help")), QStringLiteral("HelpBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TControlForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(helpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
}

void TControlForm::ShowPagesOfMode()
{
    const bool purchasing = ControlSettingsEditor::Purchasing();
    for (int index = 0; index < PageControl->count(); ++index) {
        const QString caption = PageControl->tabText(index);
        bool shown = true;
        if (purchasingPages.contains(caption))
            shown = purchasing;
        else if (inventoryPages.contains(caption))
            shown = !purchasing && (caption != QLatin1String("SM Integration") || SMPresent);
        PageControl->setTabVisible(index, shown);
    }
    for (int index = 0; index < PageControl->count(); ++index) {
        if (PageControl->isTabVisible(index)) {
            PageControl->setCurrentIndex(index);
            break;
        }
    }
    shownPage_ = PageControl->currentIndex();
}

QWidget* TControlForm::Page(const QString& caption) const
{
    for (int index = 0; index < PageControl->count(); ++index)
        if (PageControl->tabText(index) == caption)
            return PageControl->widget(index);
    return nullptr;
}

QStringList TControlForm::VisiblePages() const
{
    QStringList captions;
    for (int index = 0; index < PageControl->count(); ++index)
        if (PageControl->isTabVisible(index))
            captions << PageControl->tabText(index);
    return captions;
}

void TControlForm::LoadUnboundControls()
{
    const POControlValues& po = editor_.po;
    const auto setText
        = [this](const QString& name, const QString& text) { findChild<QLineEdit*>(name)->setText(text); };
    const auto setCheck
        = [this](const QString& name, bool checked) { findChild<QCheckBox*>(name)->setChecked(checked); };
    const auto setChoice = [this](const QString& name, const QString& text) {
        QComboBox* list = findChild<QComboBox*>(name);
        if (list->isEditable())
            list->setCurrentText(text);
        else
            list->setCurrentIndex(std::max(0, list->findText(text)));
    };
    for (int type = 1; type <= 4; ++type) {
        const OrderNumbering& numbering = po.types[std::size_t(type - 1)];
        findChild<QComboBox*>(MethodField(type))->setCurrentIndex(numbering.method - 1);
        UpdateNumberingControls(type);
        setText(NextNumberField(type), numbering.nextNumber);
        setText(OrderTypeField(type, "prefix"), numbering.prefix);
        setChoice(OrderTypeField(type, "sep"), numbering.separator);
        setText(OrderTypeField(type, "segsize"), numbering.size);
        setCheck(QStringLiteral("usepo%1").arg(type), po.usepo[std::size_t(type - 1)]);
        findChild<QComboBox*>(QStringLiteral("subins%1").arg(type))
            ->setCurrentIndex(po.subins[std::size_t(type - 1)] - 1);
    }
    setText(QStringLiteral("ranextno"), po.ranextno);
    setText(
        QStringLiteral("jobinclength"), po.jobinclength == QLatin1String("0") ? QString() : po.jobinclength);
    setChoice(QStringLiteral("jobsep"), po.jobsep);
    setChoice(QStringLiteral("poformmenu"), po.poformmenu);
    setChoice(QStringLiteral("coformmenu"), po.coformmenu);
    setChoice(QStringLiteral("subformmenu"), po.subformmenu);
    setChoice(QStringLiteral("raformmenu"), po.raformmenu);
    setCheck(QStringLiteral("autocopo"), po.autocopo);
    setCheck(QStringLiteral("autocosub"), po.autocosub);
    setCheck(QStringLiteral("autocommit"), po.autocommit);
    setCheck(QStringLiteral("showcodlg"), po.showcodlg);
    setText(QStringLiteral("mincovalue"), po.mincovalue);
    setText(QStringLiteral("maxcovalue"), po.maxcovalue);
    setCheck(QStringLiteral("comodlines"), po.comodlines);
    setCheck(QStringLiteral("showpricelists"), po.showpricelists);
    setCheck(QStringLiteral("estovrwarn"), po.estovrwarn);
    setCheck(QStringLiteral("subapprvstatus"), po.commitUnapprovedSubcontractCOs);
    findChild<QComboBox*>(QStringLiteral("reqpouser1"))->setCurrentIndex(editor_.reqpouser1);
    findChild<QComboBox*>(QStringLiteral("reqpouser2"))->setCurrentIndex(editor_.reqpouser2);
    LoadJournalFields();
}

void TControlForm::CollectUnboundControls()
{
    POControlValues& po = editor_.po;
    const auto text = [this](const QString& name) { return findChild<QLineEdit*>(name)->text(); };
    const auto checked = [this](const QString& name) { return findChild<QCheckBox*>(name)->isChecked(); };
    const auto choice = [this](const QString& name) { return findChild<QComboBox*>(name)->currentText(); };
    const auto index = [this](const QString& name) { return findChild<QComboBox*>(name)->currentIndex(); };
    for (int type = 1; type <= 4; ++type) {
        OrderNumbering& numbering = po.types[std::size_t(type - 1)];
        numbering.method = index(MethodField(type)) + 1;
        numbering.nextNumber = text(NextNumberField(type));
        numbering.prefix = text(OrderTypeField(type, "prefix"));
        numbering.separator = choice(OrderTypeField(type, "sep"));
        numbering.size = text(OrderTypeField(type, "segsize"));
        po.usepo[std::size_t(type - 1)] = checked(QStringLiteral("usepo%1").arg(type));
        po.subins[std::size_t(type - 1)] = index(QStringLiteral("subins%1").arg(type)) + 1;
    }
    po.ranextno = text(QStringLiteral("ranextno"));
    po.jobinclength = text(QStringLiteral("jobinclength"));
    po.jobsep = choice(QStringLiteral("jobsep"));
    po.poformmenu = choice(QStringLiteral("poformmenu"));
    po.coformmenu = choice(QStringLiteral("coformmenu"));
    po.subformmenu = choice(QStringLiteral("subformmenu"));
    po.raformmenu = choice(QStringLiteral("raformmenu"));
    po.autocopo = checked(QStringLiteral("autocopo"));
    po.autocosub = checked(QStringLiteral("autocosub"));
    po.autocommit = checked(QStringLiteral("autocommit"));
    po.showcodlg = checked(QStringLiteral("showcodlg"));
    po.mincovalue = text(QStringLiteral("mincovalue"));
    po.maxcovalue = text(QStringLiteral("maxcovalue"));
    po.comodlines = checked(QStringLiteral("comodlines"));
    po.showpricelists = checked(QStringLiteral("showpricelists"));
    po.estovrwarn = checked(QStringLiteral("estovrwarn"));
    po.commitUnapprovedSubcontractCOs = checked(QStringLiteral("subapprvstatus"));
    editor_.reqpouser1 = index(QStringLiteral("reqpouser1"));
    editor_.reqpouser2 = index(QStringLiteral("reqpouser2"));
    CollectJournalFields();
}

void TControlForm::UpdateNumberingControls(int orderType)
{
    const int method = findChild<QComboBox*>(MethodField(orderType))->currentIndex() + 1;
    const bool editable = NumberingEditable(orderType, method);
    QStringList names { OrderTypeField(orderType, "prefix"), OrderTypeField(orderType, "sep"),
        OrderTypeField(orderType, "segsize") };
    if (orderType != 1)
        names << NextNumberField(orderType);
    for (const QString& name : names) {
        QWidget* field = findChild<QWidget*>(name);
        if (!editable) {
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->clear();
            if (auto* list = qobject_cast<QComboBox*>(field))
                list->setCurrentIndex(0);
        }
        field->setEnabled(editable);
        for (QLabel* label : findChildren<QLabel*>())
            if (label->buddy() == field)
                label->setEnabled(editable);
    }
}

void TControlForm::UpdateDependentControls()
{
    // The boxes, not the record: a tick counts at once, before the record
    // takes it, so its dependants open in the same visit.
    const bool syncItems = findChild<QCheckBox*>(QStringLiteral("syncsm"))->isChecked();
    for (const char* name : { "syncsmlocs", "smclearing", "smclearingBtn", "SMClearLab", "smclearingLabel" })
        findChild<QWidget*>(QLatin1String(name))->setEnabled(syncItems);
    findChild<QWidget*>(QStringLiteral("snjiissues"))->setEnabled(JCPresent);
    const bool issues = findChild<QCheckBox*>(QStringLiteral("snjiissues"))->isChecked();
    for (const char* name : { "sndefaultjcc", "sndefaultjccBtn", "sndefaultjccLabel" })
        findChild<QWidget*>(QLatin1String(name))->setEnabled(issues);
    for (const char* name : { "sndefaultcat", "sndefaultcatBtn", "sndefaultcatLabel" })
        findChild<QWidget*>(QLatin1String(name))->setEnabled(issues && StdCategoriesExist);
}

void TControlForm::RefreshLocations()
{
    QComboBox* picker = findChild<QComboBox*>(QStringLiteral("LocationPicker"));
    TtbTable& locations = data_.Locations;
    if (locations.Active())
        locations.Refresh();
    else
        locations.Open();
    QStringList codes;
    for (locations.First(); !locations.Eof(); locations.Next())
        codes << locations.FieldByName(QStringLiteral("location")).AsString();
    const QSignalBlocker quiet(picker);
    picker->clear();
    picker->addItems(codes);
    const QString current = data_.Control.Active() && !data_.Control.IsEmpty()
        ? data_.Control.FieldByName(QStringLiteral("defaultlocation")).AsString()
        : QString();
    picker->setCurrentIndex(codes.indexOf(current));
}

void TControlForm::LocationButtonClick()
{
    if (!CanMaintainLocations || !CanMaintainLocations()) {
        dialogs().showMessage(
            QStringLiteral("Your security settings do not allow the creation of new locations"));
        return;
    }
    OpenLocationMaintenance(this);
    RefreshLocations();
}

void TControlForm::PickFolder(const QString& field)
{
    FolderRequest request;
    request.caption = QStringLiteral("Destination");
    request.startFolder = CompanyFolder;
    editor_.SetFolder(field, dialogs().chooseFolder(request));
}

void TControlForm::PickMacro(const QString& field)
{
    FileRequest request;
    request.startFolder = data_.Control.FieldByName(QStringLiteral("macrofilelocation")).AsString();
    request.filter = QStringLiteral("Macros|*.MAC");
    editor_.SetMacroFile(field, dialogs().chooseOpenFile(request));
}

bool TControlForm::PressPickerOfFocus()
{
    QWidget* focus = focusWidget();
    if (!focus)
        return false;
    const QString name = focus->objectName();
    if (name == QLatin1String("LocationPicker") || name == QLatin1String("defaulttaxgrp")) {
        if (auto* list = qobject_cast<QComboBox*>(focus)) {
            list->showPopup();
            return true;
        }
        return false;
    }
    // The folder and macro entries answer F4 in the Inventory view only.
    static const QStringList inventoryOnly { QStringLiteral("exporttextfile"),
        QStringLiteral("macrofilelocation"), QStringLiteral("jcdcmacro"), QStringLiteral("jccmmacro"),
        QStringLiteral("apinmacro") };
    if (inventoryOnly.contains(name) && ControlSettingsEditor::Purchasing())
        return false;
    auto* button = findChild<QPushButton*>(name + QStringLiteral("Btn"));
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void TControlForm::OKBtnClick()
{
    CollectUnboundControls();
    std::optional<SettingsRefusal> refusal;
    try {
        refusal = editor_.Accept();
    } catch (const EAbort&) {
        return;
    } catch (const Exception& error) {
        dialogs().error(error.message());
        return;
    }
    if (!refusal) {
        accept();
        return;
    }
    ShowControl(refusal->page, refusal->control);
    if (!refusal->message.isEmpty())
        dialogs().error(refusal->message);
}

void TControlForm::ShowControl(const QString& page, const QString& control)
{
    if (QWidget* shown = Page(page))
        PageControl->setCurrentWidget(shown);
    if (QWidget* field = findChild<QWidget*>(control))
        field->setFocus();
}

void TControlForm::done(int result)
{
    if (result == QDialog::Rejected && editor_.CloseRefused()) {
        ShowControl(ControlPage::FileLocations, QStringLiteral("LocationPicker"));
        dialogs().showMessage(QStringLiteral("Default Stock Location can not be blank"));
        return;
    }
    SaveGridDefaultsOnClose();
    FinishEditing();
    QDialog::done(result);
}

void TControlForm::FinishEditing()
{
    if (finished_)
        return;
    finished_ = true;
    try {
        editor_.CloseEditor();
    } catch (const Exception& error) {
        dialogs().error(error.message());
    }
}

/*
 * Collects one set of flags, codes and texts for several requisition lines and returns them
 * through Values() once OK has passed its check. The eight code boxes work alike: typing clears
 * the description beside the box, and a picker, a drop-down list or the check on leaving fills it
 * again. An empty description therefore means that the code still has to be checked, and CodeExit
 * relies on this to check each typed code once. F4 leads through DropDown to a picker or a list,
 * and both end in PutCode.
 */
#include "requisitions/forms/URequDetailEdit.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "orders/forms/LinePickers.h"
#include "platform/db/Table.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/KeyPreview.h"
#include "requisitions/forms/URequPickers.h"

namespace {

// Stands for "no delivery date". It is also the lowest date of the box, so the box shows blank on
// it and Values() leaves the date out; this day itself cannot be chosen.
const QDate reqEditNoDate(1950, 1, 1);

QString reqEditCaption(const char* sysdescField, const QString& fallback)
{
    // Opens the table anew for each caption and reads the record it stands on after opening. An
    // empty table or a blank field gives the fallback.
    TtbTable sysdesc(&QZDM->KQDATA);
    sysdesc.SetTableName(QStringLiteral("SYSDESC"));
    sysdesc.SetReadOnly(true);
    sysdesc.Open();
    const QString caption = sysdesc.IsEmpty()
        ? QString()
        : sysdesc.FieldByName(QLatin1String(sysdescField)).AsString().trimmed();
    return caption.isEmpty() ? fallback : caption;
}

}

TRequDetailEdit::TRequDetailEdit(QWidget* parent, ReqLinePickers* pickers)
    : QDialog(parent)
    , pickers_(pickers)
{
    setObjectName(QStringLiteral("RequDetailEdit"));
    setWindowTitle(QStringLiteral("Requisition MultiSelect Edit"));
    auto* layout = new QVBoxLayout(this);
    // Builds one code box with its description and files both under the enum value of the box.
    // Box() and Description() return null for a box until its row has been built, so the rows come
    // before any use of them.
    const auto codeRow = [this](QFormLayout* form, RequDetailEditBox box, const QString& label, bool upper) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(this);
        auto* description = new QLabel(this);
        description->setMinimumWidth(180);
        codes_[int(box)] = edit;
        descriptions_[int(box)] = description;
        // Qt sends textEdited for typing but not for setText. Codes set by the program therefore
        // keep their description, and the change to capitals does not call this handler again.
        connect(edit, &QLineEdit::textEdited, this, [edit, description, upper](const QString& text) {
            description->clear();
            if (upper && text != text.toUpper())
                edit->setText(text.toUpper());
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, box] { CodeExit(box); });
        row->addWidget(edit);
        row->addWidget(description);
        form->addRow(label, row);
    };

    auto* general = new QGroupBox(this);
    auto* generalForm = new QFormLayout(general);
    CreateOrderCB = new QCheckBox(QStringLiteral("Create Order Flag"), general);
    CreateIssueCB = new QCheckBox(QStringLiteral("Create Issue Flag"), general);
    // The flags exclude each other, yet both may be off. Clearing the other box fires its handler
    // with false, which does nothing, so the two do not call each other in a loop.
    connect(CreateOrderCB, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CreateIssueCB->setChecked(false);
    });
    connect(CreateIssueCB, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CreateOrderCB->setChecked(false);
    });
    generalForm->addRow(CreateOrderCB, CreateIssueCB);
    codeRow(generalForm, RequDetailEditBox::Vendor, QStringLiteral("Vendor"), false);
    codeRow(generalForm, RequDetailEditBox::Item, reqEditCaption("itemcoden", QStringLiteral("Item")), false);
    // Not one of the code boxes: it has no description and no check on leaving, and its text is
    // only turned to capitals.
    LocLst = new QLineEdit(general);
    connect(LocLst, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper())
            LocLst->setText(text.toUpper());
    });
    generalForm->addRow(QStringLiteral("Location"), LocLst);
    DelDate = new TDateEdit(general);
    DelDate->setCalendarPopup(true);
    DelDate->setMinimumDate(reqEditNoDate);
    DelDate->setSpecialValueText(QStringLiteral(" "));
    DelDate->setDate(reqEditNoDate);
    generalForm->addRow(QStringLiteral("Delivery Date"), DelDate);
    layout->addWidget(general);

    JobPanel = new QGroupBox(this);
    auto* jobForm = new QFormLayout(JobPanel);
    codeRow(jobForm, RequDetailEditBox::Job, JobTerm, false);
    codeRow(jobForm, RequDetailEditBox::Extra, ExtraTerm, true);
    codeRow(jobForm, RequDetailEditBox::CostCode, CostCodeTerm, false);
    codeRow(jobForm, RequDetailEditBox::Category, CategoryTerm, true);
    Box(RequDetailEditBox::Category)->setEnabled(StdCategoriesExist);
    layout->addWidget(JobPanel);
    // A hidden panel still owns its boxes, so Values() can read them and finds them empty. The
    // same holds for the equipment panel.
    JobPanel->setVisible(JCPresent);

    EquipmentPanel = new QGroupBox(this);
    auto* equipmentForm = new QFormLayout(EquipmentPanel);
    codeRow(equipmentForm, RequDetailEditBox::Equipment, EquipmentTerm, true);
    codeRow(equipmentForm, RequDetailEditBox::EquipCostCode, EqCostCodeTerm, true);
    layout->addWidget(EquipmentPanel);
    EquipmentPanel->setVisible(EQPresent);

    auto* estimate = new QGroupBox(this);
    auto* estimateForm = new QFormLayout(estimate);
    Loc = new QLineEdit(estimate);
    estimateForm->addRow(QStringLiteral("Location in Job"), Loc);
    // The fields count from 1 and the array from 0: wbs[0] takes its caption from wbs1, or "WBS 1"
    // when that is blank.
    for (int i = 0; i < 12; ++i) {
        wbs[i] = new QLineEdit(estimate);
        const QByteArray field = "wbs" + QByteArray::number(i + 1);
        estimateForm->addRow(reqEditCaption(field.constData(), QStringLiteral("WBS %1").arg(i + 1)), wbs[i]);
    }
    layout->addWidget(estimate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    auto* keys = new KeyPreview(this);
    // Returns true only when a code box has the focus; F4 elsewhere in the dialog is reported as
    // not handled.
    keys->bindIf(Qt::Key_F4, [this] {
        for (int box = 0; box < int(codes_.size()); ++box)
            if (codes_[box]->hasFocus()) {
                DropDown(RequDetailEditBox(box));
                return true;
            }
        return false;
    });
}

ListChoices TRequDetailEdit::DropDownList(RequDetailEditBox box) const
{
    if (box == RequDetailEditBox::Extra)
        return JobExtraChoices(Box(RequDetailEditBox::Job)->text());
    if (box == RequDetailEditBox::EquipCostCode)
        return EquipCostCodeChoices();
    return {};
}

void TRequDetailEdit::CloseUp(RequDetailEditBox box, int row)
{
    // Reads the list again to turn the row into a code, so the rows must come in the same order as
    // when the list was shown. The range check covers a list that has become shorter since.
    const ListChoices choices = DropDownList(box);
    if (row < 0 || row >= choices.values.size())
        return;
    // An entry reads code, or code - description.
    const QString code = choices.values.at(row);
    const QString entry = choices.texts.at(row);
    // The separator is three characters long. For code "100" and entry "100 - Concrete", 14 is
    // more than 6 and the text from position 6 is "Concrete"; the bare entry "100" gives an empty
    // description.
    const QString description = entry.size() > code.size() + 3 ? entry.mid(code.size() + 3) : QString();
    PutCode(box, code, description);
}

void TRequDetailEdit::PutCode(RequDetailEditBox box, const QString& code, const QString& description)
{
    Box(box)->setText(code);
    // A single space keeps the label from being empty, which would make CodeExit check the code
    // again.
    Description(box)->setText(description.isEmpty() ? QStringLiteral(" ") : description);
}

void TRequDetailEdit::DropDown(RequDetailEditBox box)
{
    if (box == RequDetailEditBox::Extra || box == RequDetailEditBox::EquipCostCode) {
        // One list per box, its entries read afresh each time it drops down.
        QLineEdit* edit = Box(box);
        auto* list = edit->findChild<QCompleter*>();
        // The completer belongs to the edit box and is found there on the next F4, so its signal
        // is connected only once.
        if (list == nullptr) {
            list = new QCompleter(new QStringListModel(edit), edit);
            // Unfiltered, the list shows its entries whatever the box holds, and a row in it is
            // the same row in the string list, as CloseUp requires.
            list->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            list->setWidget(edit);
            connect(list, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
                [this, box](const QModelIndex& entry) { CloseUp(box, entry.row()); });
        }
        static_cast<QStringListModel*>(list->model())->setStringList(DropDownList(box).texts);
        list->complete();
        return;
    }
    if (box == RequDetailEditBox::Equipment) {
        // Equipment can be chosen without pickers_; the dialog is then run directly.
        const PickerRun run = pickers_ != nullptr ? pickers_->RunDialog
                                                  : PickerRun([](QDialog& dialog) { return dialog.exec(); });
        if (const std::optional<PickedCode> picked = ChooseEquipment(this, Box(box)->text(), run))
            PutCode(box, picked->code, picked->description);
        return;
    }
    if (pickers_ == nullptr)
        return;
    // The cost code picker is given the job and extra of this dialog, and the item picker the
    // vendor, so the choice fits what was already entered. A cancelled picker returns nothing and
    // leaves the box alone.
    std::optional<PickedCode> picked;
    switch (box) {
    case RequDetailEditBox::Job:
        picked = pickers_->LookupJobForEdit();
        break;
    case RequDetailEditBox::CostCode:
        picked = pickers_->LookupCostCodeForEdit(
            Box(RequDetailEditBox::Job)->text(), Box(RequDetailEditBox::Extra)->text());
        break;
    case RequDetailEditBox::Category:
        picked = pickers_->LookupCategoryForEdit();
        break;
    case RequDetailEditBox::Vendor:
        picked = pickers_->LookupVendorForEdit();
        break;
    case RequDetailEditBox::Item:
        picked = pickers_->LookupItemForEdit(Box(RequDetailEditBox::Vendor)->text());
        break;
    default:
        return;
    }
    if (picked)
        PutCode(box, picked->code, picked->description);
}

void TRequDetailEdit::CodeExit(RequDetailEditBox box)
{
    QLineEdit* edit = Box(box);
    // Skips a box that is empty or whose code has been checked since the last typing.
    if (!Description(box)->text().isEmpty() || edit->text().trimmed().isEmpty())
        return;
    try {
        // Job and extra go along for each box, as context for codes that depend on them.
        const RequDetailEditCode found = CheckRequDetailEditCode(
            box, edit->text(), Box(RequDetailEditBox::Job)->text(), Box(RequDetailEditBox::Extra)->text());
        edit->setText(found.code);
        Description(box)->setText(found.description.isEmpty() ? QStringLiteral(" ") : found.description);
    } catch (const Exception&) {
        // The focus returns to the box before the exception travels on. The description is still
        // empty, so leaving the box again repeats the check.
        edit->setFocus();
        throw;
    }
}

RequDetailEditValues TRequDetailEdit::Values() const
{
    RequDetailEditValues values;
    values.createOrder = CreateOrderCB->isChecked();
    values.createIssue = CreateIssueCB->isChecked();
    const auto code = [this](RequDetailEditBox box) { return Box(box)->text(); };
    values.vendor = code(RequDetailEditBox::Vendor);
    // Item and location are trimmed; the other codes are passed on exactly as their boxes hold
    // them.
    values.item = code(RequDetailEditBox::Item).trimmed();
    values.location = LocLst->text().trimmed();
    if (DelDate->date() != reqEditNoDate)
        values.deliveryDate = DelDate->date();
    values.job = code(RequDetailEditBox::Job);
    values.extra = code(RequDetailEditBox::Extra);
    values.costCode = code(RequDetailEditBox::CostCode);
    values.category = code(RequDetailEditBox::Category);
    values.equipment = code(RequDetailEditBox::Equipment);
    values.equipCostCode = code(RequDetailEditBox::EquipCostCode);
    values.locInJob = Loc->text();
    for (int i = 0; i < 12; ++i)
        values.wbs[i] = wbs[i]->text();
    return values;
}

void TRequDetailEdit::BitBtn1Click()
{
    // An exception from the check skips accept(), which keeps the dialog open with its entries.
    CheckRequDetailEditValues(Values());
    accept();
}

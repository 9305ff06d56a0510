// The pickers order entry opens for the codes of a line and the job of the
// header, and the New Item dialog of an item code the item master lacks. Each
// picker is shown through RunDialog; on OK its choice goes into the field,
// the record entering edit state first, so the field's rules run as if the
// code had been typed.
#include "orders/UPOEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/forms/UAddIVItem.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"

namespace {

void putValue(TDataSet& target, const QString& field, const QString& value)
{
    if (target.State() == TDataSetState::dsBrowse)
        target.Edit();
    target.FieldByName(field).SetAsString(value);
}

QString lineText(const TDataSet& lines, const char* field)
{
    return lines.FieldByName(QLatin1String(field)).AsString();
}

}

bool TPOEntry::OpenLinePicker(const QString& field)
{
    const std::pair<const char*, void (TPOEntry::*)()> pickers[] = {
        { "costcode", &TPOEntry::CostCodeLookup },
        { "category", &TPOEntry::CategoryLookup },
        { "itemcode", &TPOEntry::ItemLookup },
    };
    if (field.compare(QLatin1String("job"), Qt::CaseInsensitive) == 0) {
        JobLookup(data_->PODetail);
        return true;
    }
    for (const auto& [name, open] : pickers)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            (this->*open)();
            return true;
        }
    return false;
}

void TPOEntry::JobLookup(TDataSet& target)
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(this);
    const QString current = lineText(target, "job").trimmed();
    if (!current.isEmpty())
        picker.SetSearchText(current);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(target, QStringLiteral("job"), LookupJobCode);
}

void TPOEntry::HeaderJobPickerClick()
{
    if (Job->isEnabled())
        JobLookup(data_->POHeader);
}

void TPOEntry::CostCodeLookup()
{
    if (KQJCDM == nullptr)
        return;
    TDataSet& lines = data_->PODetail;
    CostCodeLookupJob = lineText(lines, "job");
    CostCodeLookupExtra = lineText(lines, "extra");
    KQJCDM->FilterJobCostCodes(CostCodeLookupJob, CostCodeLookupExtra);
    TCostCodeLookup picker(this);
    const QString current = lineText(lines, "costcode");
    if (!current.trimmed().isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(FormatCostCode(current));
    }
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(lines, QStringLiteral("costcode"), LookupCostCode);
}

void TPOEntry::CategoryLookup()
{
    if (KQJCDM == nullptr)
        return;
    TDataSet& lines = data_->PODetail;
    TCategoryLookup picker(FormatJob(lineText(lines, "job")), FormatExtra(lineText(lines, "extra")),
        FormatCostCode(lineText(lines, "costcode")), this);
    const QString current = lineText(lines, "category").trimmed();
    if (!current.isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(current);
    }
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(lines, QStringLiteral("category"), LookupCategory);
}

void TPOEntry::ItemLookup()
{
    TDataSet& lines = data_->PODetail;
    // What the user typed into the item cell is still in its editor.
    QString typed = lineText(lines, "itemcode");
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && PODetailGrid->isAncestorOf(editor))
        typed = editor->text();
    ItemLookupVendor = lineText(data_->POHeader, "supplier");
    TItemLookup picker(this);
    picker.PresetSearchText = typed.trimmed();
    picker.SearchOnShow = !picker.PresetSearchText.isEmpty();
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(lines, QStringLiteral("itemcode"), LookupItemCode);
}

void TPOEntry::ItemTreeLookup()
{
    TItemTreeLookup picker(this);
    if (RunDialog(picker) == QDialog::Accepted && !LookupTreeItemCode.isEmpty())
        putValue(data_->PODetail, QStringLiteral("itemcode"), LookupTreeItemCode);
}

bool TPOEntry::AddItemClick(const QString& itemCode)
{
    TAddIVItem dialog(itemCode, this);
    // The item classes window is a screen of inventory control that this
    // build does not have yet: its stand-in opens as a modal window.
    dialog.OpenItemClasses = [this, &dialog] {
        QDialog holder(&dialog);
        holder.setWindowTitle(QStringLiteral("Item Class"));
        auto* layout = new QVBoxLayout(&holder);
        layout->addWidget(
            new TNotBuiltWindow(QStringLiteral("Item Class"), QStringLiteral("TCategories"), &holder));
        RunDialog(holder);
    };
    dialog.ItemClassBtn->setEnabled(UserHasRight(QStringLiteral("po9")));
    return RunDialog(dialog) == QDialog::Accepted;
}

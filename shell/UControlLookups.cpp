// The settings window's host-code lookups, journal designs and default grid
// columns.

#include "shell/UControl.h"

#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/LookupDialog.h"
#include "shell/ControlFormWidgets.h"
#include "shell/UGridDefaults.h"

using namespace controlform;

namespace {

// Runs a lookup over table; returns whether the user chose a row.
bool chooseFrom(TControlForm& form, TtbTable& table, const QString& title, const QStringList& columns,
    const QString& keyField, int width, const QString& preset)
{
    // The table is opened on demand and this function does not close it, because callers read the
    // chosen row from its cursor after the return.
    if (!table.Active())
        table.Open();
    TDataSource source(&table);
    TLookupDialog picker(&form);
    picker.setWindowTitle(title);
    picker.SetLookupSource(&source);
    picker.Grid->SetSelected(columns);
    // Typed text goes to SearchRightJustified with the caller's key field and width, so the width
    // must be that of the stored key: 12 for cost codes, 3 for categories.
    picker.Search = [keyField, width](TDataSet& list, const QString& text) {
        return SearchRightJustified(list, keyField, text, width);
    };
    picker.SetSearchText(preset);
    // OK on an empty table counts as no choice, so a caller that gets true can read the current
    // row without a further check.
    return form.RunDialog(picker) == QDialog::Accepted && !table.IsEmpty();
}

}

// The result serves as an object name: BuildJournals gives it to the entries, and loading,
// collecting and picking find them by it, so all of them must build it here.
QString TControlForm::JournalField(int jrnid, bool purchasingPage)
{
    return (purchasingPage ? QStringLiteral("pojrn") : QStringLiteral("ivjrn")) + QString::number(jrnid);
}

QWidget* TControlForm::BuildJournals(bool purchasingPage)
{
    auto* layout = new QFormLayout;
    const JournalPage own = purchasingPage ? JournalPage::Purchasing : JournalPage::Inventory;
    for (const JournalKind& kind : JournalKinds()) {
        // A kind marked Both passes this test on either call, so it gets two entries whose names
        // differ in their prefix.
        if (kind.page != own && kind.page != JournalPage::Both)
            continue;
        const QString name = JournalField(kind.jrnid, purchasingPage);
        auto* edit = named(new QLineEdit, name);
        auto* button = named(new QPushButton(QStringLiteral("...")), name + QStringLiteral("Btn"));
        connect(
            button, &QPushButton::clicked, this, [this, jrnid = kind.jrnid] { PickJournalDesign(jrnid); });
        addRow(layout, JournalCaption(kind.jrnid, editor_.userInvoiceReport), withButton(edit, button));
    }
    auto* designs = new QWidget;
    designs->setLayout(layout);
    return designs;
}

void TControlForm::LoadJournalFields()
{
    for (const JournalKind& kind : JournalKinds()) {
        // Kinds count from 1 and the array from 0, so the design of kind 7 is at index 6.
        const QString& design = editor_.journalDesigns[std::size_t(kind.jrnid - 1)];
        // Both possible names are tried. A kind that belongs to one page has no entry under the
        // other name and that lookup yields null, while kind 26 gets the same design in both
        // entries.
        for (const bool purchasingPage : { true, false })
            if (auto* edit = findChild<QLineEdit*>(JournalField(kind.jrnid, purchasingPage)))
                edit->setText(design);
    }
}

// Kind 26 is on both pages: the page of the current view gives its design.
void TControlForm::CollectJournalFields()
{
    const bool purchasing = ControlSettingsEditor::Purchasing();
    for (const JournalKind& kind : JournalKinds()) {
        const bool purchasingPage
            = kind.page == JournalPage::Both ? purchasing : kind.page == JournalPage::Purchasing;
        // The entry is used without a null test, so both journal pages must have been built before
        // this runs.
        editor_.journalDesigns[std::size_t(kind.jrnid - 1)]
            = findChild<QLineEdit*>(JournalField(kind.jrnid, purchasingPage))->text();
    }
}

void TControlForm::PickJournalDesign(int jrnid)
{
    FileRequest request;
    request.startFolder = ReportFolder;
    request.filter = QStringLiteral("Crystal Reports (*.crs)|*.crs");
    const std::optional<QString> path = dialogs().chooseOpenFile(request);
    if (!path)
        return;
    // Only the file name is kept, so a pick of reports/order.crs stores order.crs. Both pages are
    // written, which keeps the two entries of kind 26 equal whichever button was pressed.
    for (const bool purchasingPage : { true, false })
        if (auto* edit = findChild<QLineEdit*>(JournalField(jrnid, purchasingPage)))
            edit->setText(QFileInfo(*path).fileName());
}

void TControlForm::ShowAccountLabel(const QString& field, const QString& description)
{
    for (const ControlAccount& account : ControlAccounts()) {
        if (account.field != field)
            continue;
        // The label is found by the name that AccountRow gave it from the same account record. A
        // field that matches no account changes nothing.
        findChild<QLabel*>(account.label)->setText(description);
        // An empty description is a refused account: show where it is typed.
        if (description.isEmpty())
            ShowControl(field == QLatin1String("smclearing") ? ControlPage::SMIntegration
                                                             : ControlPage::GLStockAccounts,
                field);
    }
}

// An account is typed without its mask, which comes back once the entry is
// left with an accepted value.
bool TControlForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<TDBEdit*>(watched);
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (edit == nullptr || (!focusIn && event->type() != QEvent::FocusOut) || !data_.Control.Active())
        return QDialog::eventFilter(watched, event);
    // The lookup works because boundEdit names each entry after its CONTROL field; a filtered
    // entry with another name would ask for the wrong field.
    TField& field = data_.Control.FieldByName(edit->objectName());
    if (focusIn) {
        field.SetEditMask(QString());
        // Selecting waits for the next turn of the event loop, since a mouse press that brings the
        // focus is handled after it and would clear the selection.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return false;
    }
    // The entry handles its own loss of focus first, so that the field read below holds what that
    // handling left there. The cast reaches event() through QObject, where it is public.
    static_cast<QObject*>(edit)->event(event);
    field.SetEditMask(ControlAccountMask());
    edit->setText(EditMask(field.EditMask()).Display(field.AsString()));
    // The event was already passed on above; returning true keeps Qt from delivering it to the
    // entry a second time.
    return true;
}

void TControlForm::AccountLookupClick(const QString& field)
{
    const AccountLookup lookup = ControlAccountLookup();
    if (lookup.table == nullptr)
        return;
    // Width and code length follow the same GLPresent switch and must change together, as both
    // shape the search text that the picker starts with.
    const int width = GLPresent ? GLBaseKeyWidth : GLAccountKeyWidth;
    const int length = GLPresent ? CodeMasks.GLBaseLength : CodeMasks.GLAccountLength;
    const QStringList columns { lookup.keyField + QStringLiteral("\t10\tAccount"),
        lookup.titleField + QStringLiteral("\t30\tDescription") };
    if (!chooseFrom(*this, *lookup.table, QStringLiteral("Accounts"), columns, lookup.keyField, width,
            RightJustifyPadding(QString(), length, width)))
        return;
    // The record goes into edit state before the field is set. The value comes from the row where
    // the picker left the lookup table.
    data_.Control.Edit();
    data_.Control.FieldByName(field).SetAsString(lookup.table->FieldByName(lookup.keyField).AsString());
}

void TControlForm::HostCodeLookupClick(const QString& field)
{
    if (KQJCDM == nullptr)
        return;
    // Any field other than sndefaultjcc is treated as the category, so a new button calling this
    // method needs its own case.
    const bool costCode = field == QLatin1String("sndefaultjcc");
    TtbTable& table = costCode ? KQJCDM->STDCOSTCODES : KQJCDM->STDCATEGORIES;
    const QString key = costCode ? QStringLiteral("SPHASE") : QStringLiteral("SCAT");
    const QStringList columns = costCode ? QStringList { QStringLiteral("SPHASE\t12\t") + CostCodeTerm,
        QStringLiteral("SPDESC\t30\tDescription") }
                                         : QStringList { QStringLiteral("SCAT\t5\t") + CategoryTerm,
                                               QStringLiteral("SCDESC\t30\tDescription") };
    if (!chooseFrom(
            *this, table, costCode ? CostCodeTerm : CategoryTerm, columns, key, costCode ? 12 : 3, QString()))
        return;
    data_.Control.Edit();
    data_.Control.FieldByName(field).SetAsString(table.FieldByName(key).AsString());
}

QWidget* TControlForm::BuildGridDefaults()
{
    GridDefaultsPage = new TGridDefaultsPage(DataFolder, editor_.gridTerms, editor_.gridFeatures);
    return GridDefaultsPage;
}

// Leaving the grid page keeps its choice; entering it reads the file afresh.
void TControlForm::PageChanged(int index)
{
    // shownPage_ starts at -1, so the first change has no page to save. It is moved on before the
    // save, and the page being left is saved before the new one loads.
    const int left = shownPage_;
    shownPage_ = index;
    if (left >= 0 && PageControl->widget(left) == GridDefaultsPage)
        guarded([this] { GridDefaultsPage->SaveGridDefaults(); });
    if (PageControl->widget(index) == GridDefaultsPage)
        guarded([this] { GridDefaultsPage->LoadGridDefaults(); });
}

void TControlForm::SaveGridDefaultsOnClose()
{
    // If another page is in front, PageChanged has already saved the grid choice on leaving, so
    // only a grid page still shown is saved here.
    if (PageControl->currentWidget() != GridDefaultsPage)
        return;
    // Closing goes on whatever the file says: the choice is not worth a
    // window that cannot close.
    try {
        GridDefaultsPage->SaveGridDefaults();
    } catch (const Exception&) {
    }
}

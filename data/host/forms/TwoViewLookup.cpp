/*
 * Switches one grid and one search edit between two view definitions. A derived constructor first
 * hands over both definitions with SetViews and then calls ChooseStartView, which shows the first
 * view. After that a click on a radio button runs ShowView with the id of the button as the index.
 * Disabling or hiding the group and searching a preset text wait for showEvent, when the derived
 * constructor has finished.
 */
#include "data/host/forms/TwoViewLookup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"

TTwoViewLookup::TTwoViewLookup(const QString& title, QWidget* parent)
    : TLookupDialog(parent)
    , View(new QGroupBox(QStringLiteral("&View"), this))
{
    setWindowTitle(title);
    auto* buttons = new QButtonGroup(View);
    auto* row = new QHBoxLayout(View);
    for (int i = 0; i < 2; ++i) {
        ViewButtons[i] = new QRadioButton(View);
        // The id doubles as the index into views_, so idClicked can pass it to ShowView unchanged:
        // 0 is JobView, 1 is StandardView.
        buttons->addButton(ViewButtons[i], i);
        row->addWidget(ViewButtons[i]);
    }
    qobject_cast<QVBoxLayout*>(layout())->insertWidget(2, View);
    connect(buttons, &QButtonGroup::idClicked, this, &TTwoViewLookup::ShowView);
}

void TTwoViewLookup::SetViews(const ViewDefinition& job, const ViewDefinition& standard)
{
    views_[JobView] = job;
    views_[StandardView] = standard;
    for (int i = 0; i < 2; ++i)
        ViewButtons[i]->setText(views_[i].caption);
}

void TTwoViewLookup::ChooseStartView(bool jobViewEmpty, bool hideGroup)
{
    jobViewEmpty_ = jobViewEmpty;
    hideGroup_ = hideGroup;
    ShowView(jobViewEmpty ? StandardView : JobView);
}

TDataSet* TTwoViewLookup::CurrentDataSet() const
{
    TDataSource* source = views_[currentView_].source;
    return source ? source->DataSet() : nullptr;
}

void TTwoViewLookup::ShowView(int view)
{
    currentView_ = view;
    // setChecked does not emit idClicked, so calling ShowView from code does not lead back into
    // it.
    ViewButtons[view]->setChecked(true);
    const ViewDefinition& definition = views_[view];
    SetLookupSource(definition.source);
    Grid->SetSelected(definition.columns);
    Search = definition.search;
    if (!SearchOnShow)
        SearchEdit->clear();
    SearchEdit->setFocus();
}

void TTwoViewLookup::showEvent(QShowEvent* event)
{
    TLookupDialog::showEvent(event);
    if (jobViewEmpty_) {
        View->setEnabled(false);
        View->setVisible(!hideGroup_);
    }
    if (SearchOnShow) {
        // Cleared before the search, so a later show does not search again and ShowView empties
        // the edit at the next change of view.
        SearchOnShow = false;
        const QString preset = SearchEdit->text();
        if (TDataSet* dataSet = CurrentDataSet(); dataSet && Search && !preset.trimmed().isEmpty())
            Search(*dataSet, preset);
    }
}

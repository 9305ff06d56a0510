/*
 * Shows how a line's tax is split over its tax types and lets the user adjust the parts before
 * finishing. One constructor prepares the receipt line's version and delegates to the general one,
 * which builds the dialog from a TaxDialogSpec. The split is distributed during construction, and
 * from then on posting a row refreshes the footers through the table's AfterPost hook. Finishing
 * goes either to the function in the spec or to the TaxDistribution object.
 */
#include "receiving/forms/UDistributeTax.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/forms/FormPlacement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/GuardedStep.h"

namespace {

const QString gridKey = QStringLiteral("software\\po\\rectaxdis\\taxgrid");

}

// The empty last member of the spec leaves finish unset, so FinishClick uses
// TaxDistribution::Finish here. The three choices must stay in the order of the TaxPrompt values,
// because the button's position is cast to that type.
TdistributeTax::TdistributeTax(
    TtbTable& header, TtbTable& line, TtbTable& rows, TDataSource& rowsSource, QWidget* parent)
    : TdistributeTax(std::make_unique<TaxDistribution>(header, line, rows),
        TaxDialogSpec { line.FieldByName(QStringLiteral("description")).AsString(),
            { QStringLiteral("Show On Receive All"), QStringLiteral("Show On Receive"),
                QStringLiteral("Never Show") },
            static_cast<int>(TaxDistribution::SavedPrompt()), gridKey, {} },
        rows, rowsSource, parent)
{
}

TdistributeTax::TdistributeTax(std::unique_ptr<TaxDistribution> split, TaxDialogSpec spec, TtbTable& rows,
    TDataSource& rowsSource, QWidget* parent)
    : QDialog(parent)
    , rows_(rows)
    , split_(std::move(split))
    , spec_(std::move(spec))
{
    setObjectName(QStringLiteral("distributeTax"));
    setWindowTitle(QStringLiteral("Distribute Taxes"));
    resize(405, 405);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LineDescription = new QLineEdit(spec_.description, this);
    LineDescription->setReadOnly(true);
    form->addRow(QStringLiteral("Line Description"), LineDescription);
    layout->addLayout(form);

    auto* control = new QGroupBox(QStringLiteral("Distribution Control"), this);
    auto* choices = new QHBoxLayout(control);
    DistributionControl = new QButtonGroup(this);
    int id = 0;
    for (const QString& text : spec_.choices) {
        auto* button = new QRadioButton(text, control);
        DistributionControl->addButton(button, id++);
        choices->addWidget(button);
    }
    layout->addWidget(control);

    TaxGrid = new TDBGrid(this);
    TaxGrid->SetDataSource(&rowsSource);
    const std::vector<GridColumn> design = ParseGridColumns({ QStringLiteral("Description\t28\tDescription"),
        QStringLiteral("ActualTax\t15\tActual"), QStringLiteral("LiabilityTa\t15\tLiability") });
    // A layout the user saved earlier wins; without one the three designed columns are used.
    TaxGrid->SetColumns(LoadGridLayout(spec_.gridKey, design).value_or(design));
    TaxGrid->SetShowFooter(true);
    layout->addWidget(TaxGrid, 1);

    FinishBtn = new QPushButton(QStringLiteral("&Finish"), this);
    FinishBtn->setDefault(true);
    connect(FinishBtn, &QPushButton::clicked, this, [this] { guarded([this] { FinishClick(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FinishBtn);
    layout->addLayout(buttons);

    // Distribution runs before the hook is installed, so rows it posts do not refresh the footers
    // one by one; ShowTotals does that once at the end. If it throws, no hook pointing at this
    // unfinished dialog is left on the table.
    split_->Distribute();
    TaxGrid->SetReadOnly(split_->Posted());
    rows_.AfterPost = [this](TDataSet&) { ShowTotals(); };
    if (QAbstractButton* saved = DistributionControl->button(spec_.savedChoice))
        saved->setChecked(true);
    ShowTotals();
    RestoreFormPlacement(*this);
}

TdistributeTax::~TdistributeTax()
{
    // The table belongs to the caller and can outlive the dialog, so the hook that captures this
    // has to go before anything else.
    rows_.AfterPost = nullptr;
    guarded([this] {
        SaveFormPlacement(*this);
        SaveGridLayout(spec_.gridKey, TaxGrid->Columns(),
            { QStringLiteral("Description"), QStringLiteral("ActualTax"), QStringLiteral("LiabilityTa") });
    });
}

void TdistributeTax::ShowTotals()
{
    TaxGrid->SetColumnFooter(QStringLiteral("ActualTax"), MoneyText(split_->ActualTotal()));
    TaxGrid->SetColumnFooter(QStringLiteral("LiabilityTa"), MoneyText(split_->LiabilityTotal()));
}

void TdistributeTax::FinishClick()
{
    // checkedId() is -1 when no button is checked, which happens when the saved choice matches no
    // button id. The maximum turns that into 0, the first choice.
    const int prompt = std::max(0, DistributionControl->checkedId());
    if (spec_.finish) {
        // The spec's function expects stored rows, so a row still being typed is posted first.
        if (rows_.State() == TDataSetState::dsEdit || rows_.State() == TDataSetState::dsInsert)
            rows_.Post();
        spec_.finish(prompt);
    } else {
        split_->Finish(static_cast<TaxPrompt>(prompt));
    }
    accept();
}

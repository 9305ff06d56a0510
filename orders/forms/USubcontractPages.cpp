/*
 * Builds the seven subcontract pages as tabs of an existing tab widget and binds their controls to
 * one shared data source, so moving that source to another record refills all pages. The
 * constructor adds the pages hidden; ShowForType then shows or hides them together by order type.
 * Small helpers create the bound controls and name each after its field. SetReadOnly finds the
 * controls again by walking the pages, so new ones need no registration as long as they are field
 * bindings.
 */
#include "orders/forms/USubcontractPages.h"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "orders/OrderRecords.h"
#include "orders/SubcontractDetails.h"
#include "orders/VendorDetails.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"

TSubcontractPages::TSubcontractPages(QTabWidget& tabs, TDataSource& details, QObject* parent)
    : QObject(parent)
    , tabs_(tabs)
    , details_(details)
{
    // The pages are made without a parent, and addTab hands them to the tab widget, which then
    // owns them. The first insurance page covers groups 1 and 2, the second groups 3 and 4.
    const std::pair<QString, QWidget*> pages[] = {
        { QStringLiteral("Sc&ope"), ScopePage() },
        { QStringLiteral("Sched&ule"), SchedulePage() },
        { QStringLiteral("Insurance &1"), InsurancePage(1) },
        { QStringLiteral("Insurance &2"), InsurancePage(3) },
        { QStringLiteral("Chec&klists"), ChecklistPage() },
        { QStringLiteral("Issue De&tails"), IssuePage() },
        { QStringLiteral("Acce&ptance Details"), AcceptancePage() },
    };
    for (const auto& [title, page] : pages) {
        // The header pages keep the height of the General page; the lines
        // below take the rest of the window.
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        const int index = tabs_.addTab(page, title);
        // Hidden until ShowForType learns that the order is a subcontract.
        tabs_.setTabVisible(index, false);
        pages_.push_back(page);
    }
}

// The tab index is looked up anew for each page, so tabs added or removed elsewhere do not upset
// it.
void TSubcontractPages::ShowForType(const QString& potype)
{
    shown_ = orders::OrderTypeOf(potype) == orders::OrderType::Subcontract;
    for (QWidget* page : pages_)
        tabs_.setTabVisible(tabs_.indexOf(page), shown_);
}

bool TSubcontractPages::IsSubcontractPage(const QWidget* page) const
{
    return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

// The search goes through all levels, so controls inside group boxes are reached too. Labels and
// boxes are not field bindings and are passed over.
void TSubcontractPages::SetReadOnly(bool readOnly)
{
    for (QWidget* page : pages_)
        for (QWidget* control : page->findChildren<QWidget*>())
            if (auto* binding = dynamic_cast<FieldBinding*>(control))
                binding->SetReadOnly(readOnly);
}

// The details source is held by reference and must outlive the controls. Date and Tick follow the
// same pattern: source, field, then the field name as object name.
QWidget* TSubcontractPages::Edit(QWidget* parent, const char* field)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&details_);
    edit->SetDataField(QLatin1String(field));
    edit->setObjectName(QLatin1String(field));
    return edit;
}

QWidget* TSubcontractPages::Date(QWidget* parent, const char* field)
{
    auto* date = new TDBDateEdit(parent);
    date->SetDataSource(&details_);
    date->SetDataField(QLatin1String(field));
    date->setObjectName(QLatin1String(field));
    return date;
}

QCheckBox* TSubcontractPages::Tick(QWidget* parent, const QString& caption, const char* field)
{
    auto* tick = new TDBCheckBox(parent);
    tick->setText(caption);
    tick->SetDataSource(&details_);
    tick->SetDataField(QLatin1String(field));
    tick->setObjectName(QLatin1String(field));
    return tick;
}

QWidget* TSubcontractPages::ScopePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* scope = new TDBMemo(page);
    scope->SetDataSource(&details_);
    scope->SetDataField(QStringLiteral("scope"));
    scope->setObjectName(QStringLiteral("scope"));
    layout->addWidget(scope);
    return page;
}

QWidget* TSubcontractPages::SchedulePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Startup Notification"), Date(page, "snotfdt"));
    form->addRow(QStringLiteral("Scheduled Start"), Date(page, "sschsd"));
    form->addRow(QStringLiteral("Actual Start"), Date(page, "sactsd"));
    form->addRow(QStringLiteral("Scheduled Completion"), Date(page, "sschcd"));
    form->addRow(QStringLiteral("Actual Completion"), Date(page, "sactcd"));
    return page;
}

// Shows two neighbouring groups, starting at firstGroup. Groups count from 1 and the arrays from
// 0, so a start of 3 uses entries 2 and 3; a start of 4 would run past the four captions.
QWidget* TSubcontractPages::InsurancePage(int firstGroup)
{
    const std::array<QString, 4> captions = InsuranceBlockCaptions(QZDM->KQDATA);
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    for (int group = firstGroup; group < firstGroup + 2; ++group) {
        auto* box = new QGroupBox(captions[std::size_t(group - 1)], page);
        InsuranceGroups[std::size_t(group - 1)] = box;
        auto* form = new QFormLayout(box);
        const QByteArray prefix = orders::InsuranceFieldPrefix(group).toLatin1();
        // Works on a copy, so the prefix stays unchanged for the next suffix. The joined name is a
        // temporary that lives until the end of the statement, long enough because Edit and Date
        // turn it into a string of their own.
        const auto field = [&prefix](const char* suffix) { return QByteArray(prefix).append(suffix); };
        form->addRow(QStringLiteral("Company"), Edit(box, field("co").constData()));
        form->addRow(QStringLiteral("Policy"), Edit(box, field("pcy").constData()));
        form->addRow(QStringLiteral("Effective Date"), Date(box, field("effd").constData()));
        form->addRow(QStringLiteral("Expiry Date"), Date(box, field("expd").constData()));
        form->addRow(QStringLiteral("Limit"), Edit(box, field("lim").constData()));
        row->addWidget(box);
    }
    return page;
}

// Hidden items leave no gap: row counts the items placed, while index still names the item.
// ChecklistTicks is filled by index, so its entries for hidden items are not set here.
QWidget* TSubcontractPages::ChecklistPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const std::array<bool, 10> shown = orders::ChecklistRowsShown();
    int row = 0;
    // The flags have ten entries, so the item list must not be longer than that.
    for (std::size_t index = 0; index < orders::ChecklistItems().size(); ++index) {
        if (!shown[index])
            continue;
        const orders::ChecklistItem& item = orders::ChecklistItems()[index];
        // Two columns of five rows.
        const int column = row / 5 * 2;
        ChecklistTicks[index] = Tick(page, orders::ChecklistCaption(int(index)), item.tickField);
        // The eighth item placed has row 7: 7 / 5 * 2 gives column 2 and 7 % 5 gives grid row 2,
        // with its date beside it in column 3.
        grid->addWidget(ChecklistTicks[index], row % 5, column);
        grid->addWidget(Date(page, item.dateField), row % 5, column + 1);
        ++row;
    }
    // The empty sixth row takes the spare height, which keeps the items together at the top.
    grid->setRowStretch(5, 1);
    return page;
}

// Both bonds store the same six values under different prefixes: "sprb" and "req" give the field
// sprbreq, "spmb" and "amt" give spmbamt. A further bond needs fields with all six endings.
QWidget* TSubcontractPages::BondBox(QWidget* parent, const QString& title, const char* prefix)
{
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    const auto field = [prefix](const char* suffix) { return QByteArray(prefix).append(suffix); };
    form->addRow(Tick(box, QStringLiteral("Required"), field("req").constData()));
    form->addRow(Tick(box, QStringLiteral("Received"), field("rec").constData()));
    form->addRow(QStringLiteral("Amount"), Edit(box, field("amt").constData()));
    form->addRow(QStringLiteral("Surety"), Edit(box, field("sur").constData()));
    form->addRow(QStringLiteral("Contact"), Edit(box, field("cnt").constData()));
    form->addRow(QStringLiteral("Phone"), Edit(box, field("phn").constData()));
    return box;
}

// The left form is made without a parent; addLayout places it in the row, which then owns it. The
// performance bond belongs to issuing, the payment bond to the acceptance page.
QWidget* TSubcontractPages::IssuePage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Verbal"), Edit(page, "scvap"));
    left->addRow(QStringLiteral("Issued by"), Edit(page, "scissby"));
    left->addRow(QStringLiteral("Signed by"), Edit(page, "scsgnby"));
    left->addRow(QStringLiteral("Signed on"), Date(page, "scsgndt"));
    row->addLayout(left);
    row->addWidget(BondBox(page, QStringLiteral("Performance Bond"), "sprb"));
    return page;
}

// Laid out like the issue page, but with the acceptance fields, whose names begin with "svvap".
QWidget* TSubcontractPages::AcceptancePage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Verbal"), Edit(page, "svvap"));
    left->addRow(QStringLiteral("Signed by"), Edit(page, "svvapsb"));
    left->addRow(QStringLiteral("Signed on"), Date(page, "svvapsd"));
    row->addLayout(left);
    row->addWidget(BondBox(page, QStringLiteral("Payment Bond"), "spmb"));
    return page;
}

/*
 * Builds the whole form in the constructor, from the record as it stands then: the boxes hold
 * copies of the text, so later changes to the record do not show. The entries and their boxes are
 * kept in the same order, which ValueBox relies on.
 */
#include "platform/ui/RecordView.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/RichText.h"

namespace {

// A title as one line: its "~" line breaks become spaces.
QString RecordViewTitle(const GridColumn& column) { return QString(column.title).replace(u'~', u' '); }

QString RecordViewText(const TDataSet& record, const QString& fieldName)
{
    const TField* field = record.FindField(fieldName);
    if (field == nullptr)
        return {};
    // Descriptions may be stored rich text; the box shows what it says.
    return PlainTextOf(field->DisplayText()).replace(u'\n', u' ');
}

}

TRecordView::TRecordView(const TDataSet& record, std::vector<GridColumn> entries, QWidget* parent)
    : QDialog(parent)
    , entries_(std::move(entries))
{
    setObjectName(QStringLiteral("RecordView"));
    setWindowTitle(QStringLiteral("Record View"));
    auto* form = new QFormLayout;
    const int characterWidth = QFontMetrics(font()).averageCharWidth();
    // Reads the member, since the parameter has been moved from.
    for (const GridColumn& entry : entries_) {
        auto* box = new QLineEdit(RecordViewText(record, entry.fieldName));
        box->setObjectName(entry.fieldName);
        box->setReadOnly(true);
        // Shows a long value from its beginning rather than its end.
        box->setCursorPosition(0);
        // Widths under 4 count as 4: with characters 7 pixels wide, a column of 10 gets 82 pixels
        // and one of 2 gets 40.
        box->setMinimumWidth(characterWidth * std::max(entry.width, 4) + 12);
        auto* label = new QLabel(RecordViewTitle(entry));
        label->setBuddy(box);
        form->addRow(label, box);
        // Not owned here; the box belongs to the page once the layout is set on it.
        boxes_.push_back(box);
    }
    auto* page = new QWidget;
    page->setLayout(form);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so it emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

/*
 * Joins a text entry to a popup grid in which the lookup data set's current record stands for the
 * choice. DropDown seeks the entry's text there and gives the grid view the focus; eventFilter
 * then receives the keys, gathers printable ones in searchText_ and has search() move the record.
 * CloseUp can copy LookupField of that record into the entry and, when bound, tell the binding.
 * SetValue itself starts no edit, so code that changes the text on the user's behalf must also
 * call StartEdit or ChoiceMade.
 */
#include "platform/ui/DBLookupCombo.h"

#include <utility>

#include <QAction>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/IncrementalSearch.h"

namespace {

constexpr int listRows = 10;

}

// popup_ is declared before grid_ in the class, so it already exists when the grid takes it as
// parent.
TDBLookupCombo::TDBLookupCombo(QWidget* parent)
    : QLineEdit(parent)
    , popup_(new QFrame(this, Qt::Popup))
    , grid_(new TDBGrid(popup_))
{
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(grid_);
    grid_->SetReadOnly(true);
    grid_->SetRowSelect(true);
    grid_->EnterToTab = false;
    grid_->View().verticalHeader()->hide();
    grid_->View().installEventFilter(this);
    popup_->installEventFilter(this);
    connect(&grid_->View(), &QAbstractItemView::clicked, this, [this] { CloseUp(true); });

    QAction* button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] { IsDroppedDown() ? CloseUp(false) : DropDown(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (UpperCase && typed != typed.toUpper()) {
            // setText moves the cursor to the end; without restoring it, a letter typed in the
            // middle of a code would throw the user to its end.
            const int cursor = cursorPosition();
            SetValue(typed.toUpper());
            setCursorPosition(cursor);
        }
        if (!showing_ && DataSource())
            StartEdit();
    });
    EditingChanged();
}

TDBLookupCombo::~TDBLookupCombo() = default;

TDataSource* TDBLookupCombo::LookupSource() const { return grid_->DataSource(); }

void TDBLookupCombo::SetLookupSource(TDataSource* source) { grid_->SetDataSource(source); }

void TDBLookupCombo::SetSelected(const QStringList& columns) { grid_->SetSelected(columns); }

QPushButton* TDBLookupCombo::AddListButton(const QString& caption, std::function<void()> onClick)
{
    if (buttonRow_ == nullptr) {
        buttonRow_ = new QHBoxLayout;
        buttonRow_->addStretch(1);
        static_cast<QVBoxLayout*>(popup_->layout())->addLayout(buttonRow_);
    }
    auto* button = new QPushButton(caption, popup_);
    // A click must not take the focus from the grid view, or later keys would miss the search.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, std::move(onClick));
    buttonRow_->addWidget(button);
    return button;
}

TDataSet* TDBLookupCombo::lookupDataSet() const { return grid_->DataSet(); }

QString TDBLookupCombo::Value() const { return text(); }

void TDBLookupCombo::SetValue(const QString& value)
{
    showing_ = true;
    setText(value);
    showing_ = false;
}

bool TDBLookupCombo::IsDroppedDown() const { return popup_->isVisible(); }

void TDBLookupCombo::DropDown()
{
    if (isReadOnly() || IsDroppedDown())
        return;
    // Runs before the lookup data set is fetched and searched, so whatever it changes there
    // already counts for Locate.
    if (OnDropDown)
        OnDropDown();
    TDataSet* dataSet = lookupDataSet();
    if (dataSet && !Value().isEmpty() && !LookupField.isEmpty())
        dataSet->Locate(LookupField, Value());
    searchText_.clear();
    int width = 0;
    // Widths count characters: with a zero 7 pixels wide, columns of 10 and 30 need 78 + 218 = 296
    // pixels, and the popup becomes 320 wide unless the entry is wider.
    for (const GridColumn& column : grid_->Columns())
        width += column.width * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8;
    const int rowHeight = grid_->View().verticalHeader()->defaultSectionSize();
    popup_->resize(std::max(this->width(), width + 24),
        rowHeight * listRows + grid_->View().horizontalHeader()->sizeHint().height() + 6
            + (buttonRow_ != nullptr ? buttonRow_->sizeHint().height() + 6 : 0));
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    // The popup is visible by now, so focusOutEvent sees IsDroppedDown() and does not take this
    // move for an exit.
    grid_->View().setFocus();
}

void TDBLookupCombo::CloseUp(bool accept)
{
    if (!IsDroppedDown())
        return;
    popup_->hide();
    TDataSet* dataSet = lookupDataSet();
    // With an empty lookup set the entry keeps its text, yet closedUp still carries accept as it
    // was passed in.
    if (accept && dataSet && !dataSet->IsEmpty() && !LookupField.isEmpty()) {
        const QString chosen = dataSet->FieldByName(LookupField).AsString();
        SetValue(chosen);
        if (DataSource())
            ChoiceMade();
    }
    // Focus returns before the signal goes out, so a closedUp handler may move it elsewhere.
    setFocus();
    Q_EMIT closedUp(accept);
}

void TDBLookupCombo::search()
{
    TDataSet* dataSet = lookupDataSet();
    // Blank text seeks nothing, so deleting the last character leaves the list on its current
    // record. Only the test trims; the search gets the text with its spaces.
    if (!dataSet || searchText_.trimmed().isEmpty())
        return;
    if (Search)
        Search(*dataSet, searchText_);
    else
        SearchPartial(*dataSet, LookupField, searchText_);
}

// Returning true keeps a key from the grid; returning false lets it through, which is how the
// arrow keys still move the record.
bool TDBLookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QLineEdit::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        if (OnSearchKeyUp && !key->isAutoRepeat()) {
            // Only the text changes here, without a seek; the next printable key or Backspace
            // searches with it.
            searchText_ = OnSearchKeyUp(searchText_, key->key());
        }
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CloseUp(true);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F4:
        CloseUp(false);
        return true;
    case Qt::Key_Backspace:
        searchText_.chop(1);
        search();
        return true;
    default:
        break;
    }
    const QString typed = UpperCase ? key->text().toUpper() : key->text();
    // Arrow keys carry no text and Tab is not printable, so neither joins the search. With
    // UpperCase, "c" typed after "AB" gives "ABC".
    if (typed.size() == 1 && typed.front().isPrint()) {
        searchText_ = OnSearchKeyPress ? OnSearchKeyPress(searchText_, typed.front()) : searchText_ + typed;
        search();
        return true;
    }
    return false;
}

void TDBLookupCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4
        || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        DropDown();
        return;
    }
    // Escape is used up here only while there is a change to drop; otherwise it goes on to
    // QLineEdit.
    if (event->key() == Qt::Key_Escape && link().IsModified()) {
        link().Reset();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The link is updated before QLineEdit emits returnPressed and before exited, so handlers of
    // both run after it.
    if (enter && DataSource())
        link().UpdateRecord();
    QLineEdit::keyPressEvent(event);
    if (enter)
        Q_EMIT exited();
}

bool TDBLookupCombo::event(QEvent* event)
{
    KeyComing(*event);
    return QLineEdit::event(event);
}

void TDBLookupCombo::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A Tab the user did not press is the window passing the focus on while
    // it is maximised or restored; it gives the focus back at once.
    const bool unpressedTab = UnpressedTab(*event);
    FocusLeft(*this, *event);
    // FocusLeft has run for these cases too; only the exited signal is held back.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason
        || unpressedTab || IsDroppedDown())
        return;
    Q_EMIT exited();
}

void TDBLookupCombo::ShowField()
{
    const TField* field = Field();
    SetValue(field ? field->AsString() : QString());
}

// Without a data source the entry stays editable, which its use as a grid column editor depends
// on.
void TDBLookupCombo::EditingChanged() { setReadOnly(DataSource() && !link().CanModify()); }

// Needs a bound field: unlike ShowField, it uses Field() without a null check.
void TDBLookupCombo::WriteField() { Field()->SetAsString(Value()); }

LookupColumnEditor::LookupColumnEditor(std::function<void(TDBLookupCombo&)> configure)
    : configure_(std::move(configure))
{
}

// Calls configure_ for each new editor, so the function must not be empty and whatever it captures
// must outlive this object.
QWidget* LookupColumnEditor::Create(QWidget* parent)
{
    auto* combo = new TDBLookupCombo(parent);
    combo->setFrame(false);
    configure_(*combo);
    return combo;
}

// The cast relies on the editor having come from Create.
void LookupColumnEditor::Load(QWidget* editor, const QString& value)
{
    static_cast<TDBLookupCombo*>(editor)->SetValue(value);
}

QString LookupColumnEditor::Value(QWidget* editor) const
{
    return static_cast<TDBLookupCombo*>(editor)->Value();
}

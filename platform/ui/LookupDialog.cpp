/*
 * Couples a search edit to a read-only grid: text typed in either place ends up in SearchEdit,
 * whose textChanged runs searchChanged and so moves the data set. searchMissed_ records that the
 * last search failed; choosing a row by hand clears it, and done() refuses OK while it stands.
 * Event filters on the edit, the grid and the buttons share out the keys, and both accept and
 * reject pass through done().
 */
#include "platform/ui/LookupDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/IncrementalSearch.h"

TLookupDialog::TLookupDialog(QWidget* parent)
    : QDialog(parent)
    , Grid(new TDBGrid(this))
    , SearchLabel(new QLabel(QStringLiteral("Search For"), this))
    , SearchEdit(new QLineEdit(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    Grid->SetReadOnly(true);
    Grid->SetRowSelect(true);
    Grid->OnDblClick = [this] { accept(); };
    SearchLabel->setBuddy(SearchEdit);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so preset text and characters typed in the grid are
    // searched just like typing here.
    connect(SearchEdit, &QLineEdit::textChanged, this, &TLookupDialog::searchChanged);
    SearchEdit->installEventFilter(this);
    Grid->View().installEventFilter(this);
    // Mouse presses arrive at the viewport, key presses at the view, so both are watched.
    Grid->View().viewport()->installEventFilter(this);
    // The dialog sees the list keys before its other controls too.
    OKBtn->installEventFilter(this);
    CancelBtn->installEventFilter(this);

    auto* search = new QHBoxLayout;
    search->addWidget(SearchLabel);
    search->addWidget(SearchEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(480, 360);
    SearchEdit->setFocus();
}

void TLookupDialog::SetLookupSource(TDataSource* source) { Grid->SetDataSource(source); }

QString TLookupDialog::searchField() const
{
    if (!SearchField.isEmpty())
        return SearchField;
    const std::vector<GridColumn> columns = Grid->Columns();
    return columns.empty() ? QString() : columns.front().fieldName;
}

void TLookupDialog::SetSearchText(const QString& text)
{
    // The search runs inside setText, before the selection is made. A text equal to the present
    // one starts none.
    SearchEdit->setText(text);
    // What the clerk types next replaces a preset text.
    SearchEdit->selectAll();
}

void TLookupDialog::SetUpperCaseSearch(bool upper)
{
    upperCaseSearch_ = upper;
    // Dropped first so that repeated calls do not stack handlers.
    disconnect(SearchEdit, &QLineEdit::textEdited, this, nullptr);
    if (!upper)
        return;
    connect(SearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upperText = text.toUpper();
        if (upperText == text)
            return;
        // setText puts the caret at the end; restoring it lets typing go on in the middle of the
        // text. It does not emit textEdited, so this handler is not entered again.
        const int caret = SearchEdit->cursorPosition();
        SearchEdit->setText(upperText);
        SearchEdit->setCursorPosition(caret);
    });
}

void TLookupDialog::searchChanged(const QString& text)
{
    // Cleared before the early return, so emptying the edit allows OK on the current row again.
    searchMissed_ = false;
    TDataSet* dataSet = Grid->DataSet();
    if (!dataSet || text.trimmed().isEmpty())
        return;
    const bool found = Search ? Search(*dataSet, text) : SearchPartial(*dataSet, searchField(), text);
    searchMissed_ = !found;
}

void TLookupDialog::done(int result)
{
    // The highlighted row is not what was typed: taking it would put
    // another code into the caller's record without a word.
    if (result == Accepted && searchMissed_ && SearchEdit->isVisibleTo(this))
        return;
    // The dialog is still open here, so an override can read the grid's current row. Cancel comes
    // this way too: the override has to look at result.
    Closing(result);
    QDialog::done(result);
}

bool TLookupDialog::gridKey(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    case Qt::Key_Backspace:
        // chopped must not be given more than the text's length, hence 0 for an empty text.
        SearchEdit->setText(SearchEdit->text().chopped(std::min<qsizetype>(1, SearchEdit->text().size())));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        searchMissed_ = false;
        return false;
    default:
        break;
    }
    const QString text = key.text();
    if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier) || text.size() != 1
        || !TakesSearchCharacter(text.front()))
        return false;
    // Upper-cased here because setText does not emit textEdited: "AB" and a typed "c" give "ABC".
    SearchEdit->setText(SearchEdit->text() + (upperCaseSearch_ ? text.toUpper() : text));
    return true;
}

bool TLookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A row chosen by hand is the choice, whatever was typed before.
    if (watched == Grid->View().viewport() && event->type() == QEvent::MouseButtonPress)
        searchMissed_ = false;
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == &Grid->View())
        return gridKey(*key);
    TDataSet* dataSet = Grid->DataSet();
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        searchMissed_ = false;
        if (dataSet)
            dataSet->MoveBy(key->key() == Qt::Key_Up ? -1 : 1);
        // Swallowed, or a focused button would take the arrow as a move of the focus.
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        searchMissed_ = false;
        Grid->View().setFocus();
        QKeyEvent page(QEvent::KeyPress, key->key(), key->modifiers());
        // The new event passes this filter again as a grid key; gridKey returns false for it and
        // the view pages.
        QCoreApplication::sendEvent(&Grid->View(), &page);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

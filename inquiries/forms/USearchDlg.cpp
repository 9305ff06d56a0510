/*
 * Lets the user pick an order by typing the start of a key. Typing, the sort choice and the arrow
 * keys all move one cursor, that of searchtbl, and the grid shows it through dssearchtbl. OKClick
 * takes whatever row that cursor stands on, so what was typed need not match exactly.
 */
#include "inquiries/forms/USearchDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "inquiries/InquirySearch.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"

QString SearchPONumber;

TSearchDlg::TSearchDlg(TtbDatabase& database, QWidget* parent)
    : QDialog(parent)
    , Edit(new QLineEdit(this))
    , SearchGrid(new TDBGrid(this))
    , SearchIndex(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Search"));
    searchtbl.SetDatabase(&database);
    searchtbl.SetTableName(QStringLiteral("poheader"));
    searchtbl.SetIndexFieldNames(QStringLiteral("ponumber"));
    searchtbl.SetReadOnly(true);
    searchtbl.Open();
    searchtbl.First();
    SearchGrid->SetDataSource(&dssearchtbl);
    SearchGrid->SetReadOnly(true);
    SearchGrid->SetRowSelect(true);
    SearchGrid->SetSelected({ QStringLiteral("ponumber\t10\tPO Number^"), QStringLiteral("supname\t29\tVendor Name"),
        QStringLiteral("supplier\t10\tVendor") });
    // Filled before the signal is connected below, since adding the first item already changes the
    // current index. These texts are also what SearchDialogField receives, so a changed caption
    // must be known there too.
    SearchIndex->addItems({ QStringLiteral("PO Number"), QStringLiteral("Requisition No"), QStringLiteral("Vendor"),
        QStringLiteral("Job") });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit, &QLineEdit::textChanged, this, [this] { guarded([this] { SearchTextChanged(); }); });
    connect(SearchIndex, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { SearchIndexChanged(); }); });
    SearchGrid->OnDblClick = [this] { guarded([this] { OKClick(); }); };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Search for"), this));
    top->addWidget(Edit, 1);
    layout->addLayout(top);
    layout->addWidget(SearchGrid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Search by"), this));
    bottom->addWidget(SearchIndex);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    resize(480, 360);
    Edit->installEventFilter(this);
    SearchGrid->View().installEventFilter(this);
}

void TSearchDlg::SearchTextChanged()
{
    const QString typed = Edit->text();
    if (typed.isEmpty())
        searchtbl.First();
    else
        LocateTyped(searchtbl, SearchDialogField(SearchIndex->currentText()), typed);
}

void TSearchDlg::SearchIndexChanged()
{
    // The sort key is set before the search is repeated, so the typed text is looked up in the new
    // key's field.
    searchtbl.SetIndexFieldNames(SearchDialogField(SearchIndex->currentText()));
    SearchTextChanged();
}

void TSearchDlg::OKClick()
{
    // An empty list still accepts and leaves an empty number; Cancel leaves the number of the last
    // OK in place.
    SearchPONumber = searchtbl.IsEmpty() ? QString() : searchtbl.FieldByName(QStringLiteral("ponumber")).AsString();
    accept();
}

// Serves the text box and the grid alike, so the user can type and move through the list from
// either. Returning true swallows the key; a break passes it on to the watched widget.
bool TSearchDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inGrid = watched == &SearchGrid->View();
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (inGrid)
            break;
        // The table is moved directly, so the text box keeps the focus and the typed text stays.
        guarded([this, key] { key->key() == Qt::Key_Up ? searchtbl.Prior() : searchtbl.Next(); });
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!inGrid)
            SearchGrid->View().setFocus();
        break;
    case Qt::Key_Backspace:
        if (!inGrid) {
            // Puts the cursor at the end and drops any selection, so the text box then deletes
            // just the last character.
            Edit->end(false);
            break;
        }
        // An empty text chops 0 characters, because chopped must not be asked for more than the
        // text holds. A changed text fires textChanged, which moves the list.
        Edit->setText(Edit->text().chopped(std::min<qsizetype>(1, Edit->text().size())));
        return true;
    case Qt::Key_Delete:
        Edit->clear();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inGrid) {
            // Handled here and swallowed; in the text box Enter goes on to the default button, OK.
            guarded([this] { OKClick(); });
            return true;
        }
        break;
    default:
        if (inGrid && key->text().size() == 1 && IsSearchDialogKey(key->text()[0])) {
            Edit->setText(Edit->text() + key->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

/*
 * Shows the custom descriptions as one scrolling grid of rows and writes them back when the window
 * closes. The factory claims the posting flag before it creates the window, and the flag goes back
 * on an accepted close, in the destructor or on the factory's error path. What the user types goes
 * straight into the shared CustomDescriptions object; closing stores that object and then applies
 * it to the running program. The item-code size differs: it is checked when its box is left and,
 * if still unchecked, on closing. The custom-list boxes display their tables, which are edited in
 * a separate dialog.
 */
#include "shell/UCustDesc.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/PostingFlags.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Table.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ToolBar.h"
#include "shell/UCustListMaint.h"

namespace {

// A mail-text row leaves field empty and carries the name of its mail field in list, so list names
// a custom-list table only when field is filled.
struct Row {
    QString caption;
    QString field; // SYSDESC field; empty for a mail-text row
    QString list; // the custom list of the row, if any
    int maxLength = 0; // 0: the field's size
};

std::vector<Row> rows()
{
    std::vector<Row> result { { QStringLiteral("Item Code"), QStringLiteral("itemcoden"), {}, 0 } };
    // Captions count from 1, the string lists from 0. QStringList::value returns an empty string
    // past the end, so fields without a list need no entry: podetusr1 and podetusr2 get poduser1
    // and poduser2, while podetusr3 and podetusr4 get none.
    const auto numbered = [&](const QString& caption, const QStringList& fields,
                              const QStringList& listsOf = {}, int maxLength = 0) {
        for (int n = 0; n < fields.size(); ++n)
            result.push_back({ caption.arg(n + 1), fields[n], listsOf.value(n), maxLength });
    };
    const auto series = [](const char* prefix, int count) {
        QStringList fields;
        for (int n = 1; n <= count; ++n)
            fields << QLatin1String(prefix) + QString::number(n);
        return fields;
    };
    numbered(QStringLiteral("Item User Field %1"), series("icuser", 9));
    numbered(QStringLiteral("PO User Field %1"), series("pouser", 4));
    numbered(QStringLiteral("PO Detail User Field %1"), series("podetusr", 4),
        { QStringLiteral("poduser1"), QStringLiteral("poduser2") });
    result.push_back({ QStringLiteral("Default PO UOM "), QStringLiteral("podefuom"), {}, 0 });
    result.push_back({ QStringLiteral("Requisition"), QStringLiteral("requisitionn"), {}, 0 });
    numbered(QStringLiteral("PO Rec User Field %1"),
        { QStringLiteral("rectranss1"), QStringLiteral("rectranss2"), QStringLiteral("rectransf1"),
            QStringLiteral("rectransf2") },
        { QStringLiteral("recuser1"), QStringLiteral("recuser2") });
    for (const MailTextButton& button : MailTextButtons())
        result.push_back({ QLatin1String(button.rowCaption), {}, QLatin1String(button.field), 0 });
    result.push_back({ QStringLiteral("Post Receipt Type 1"), QStringLiteral("physicaln"), {}, 0 });
    result.push_back({ QStringLiteral("Post Receipt Type 2"), QStringLiteral("recpost2"), {}, 0 });
    numbered(QStringLiteral("Insurance Type %1"), series("instype", 4));
    // The 14 replaces the field's own size as the input limit of these four edits.
    numbered(QStringLiteral("RA User Field %1"), series("rahuser", 4), {}, 14);
    numbered(QStringLiteral("RA Detail User Field %1"), series("raduser", 4));
    numbered(QStringLiteral("Scratch Pad Q%1"), series("scratchq", 3));
    result.push_back({ QStringLiteral("Invoice Entry User Report"), QStringLiteral("apinvuserrpt"), {}, 0 });
    const char* const coCaptions[]
        = { "CO User 1 (aplha 10)", "CO User 2 (aplha 20)", "CO User 3 (Decimal)", "CO User 4 (Decimal)",
              "CO User 5 (Number)", "CO User 6 (Number)", "CO User 7 (Checkbox)", "CO User 8 (Checkbox)" };
    for (int n = 0; n < 8; ++n)
        result.push_back({ QLatin1String(coCaptions[n]), QStringLiteral("couser%1").arg(n + 1), {}, 0 });
    numbered(QStringLiteral("WBS %1"), series("wbs", 12));
    return result;
}

// Matches the field name exactly, case included. An unknown name throws, so a caller that gets a
// result has a real entry.
const MailTextButton& mailButton(const QString& field)
{
    for (const MailTextButton& button : MailTextButtons())
        if (field == QLatin1String(button.field))
            return button;
    throw Exception(QStringLiteral("There is no mail text ") + field);
}

}

TCustDesc::TCustDesc(TtbDatabase& database, TGFDM& users, QWidget* parent)
    : QWidget(parent)
    , database_(database)
    , users_(users)
    , values_(std::make_unique<CustomDescriptions>(database))
{
    setObjectName(QStringLiteral("CustDesc"));
    setWindowTitle(QStringLiteral("Custom Descriptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* tools = new TToolBar(this);
    QAction* finish = tools->addAction(QStringLiteral("&Finish"));
    connect(finish, &QAction::triggered, this, [this] { guarded([this] { FinishClick(); }); });
    LoadDefaultsAction = tools->addAction(QStringLiteral("&Load Defaults"));
    connect(
        LoadDefaultsAction, &QAction::triggered, this, [this] { guarded([this] { LoadDefaultsClick(); }); });
    // Has to exist before CreateRows installs the event filter on the list boxes, because
    // eventFilter uses this action without a null check.
    CustomizeListAction = tools->addAction(QStringLiteral("Customize List"));
    CustomizeListAction->setEnabled(false);
    connect(CustomizeListAction, &QAction::triggered, this,
        [this] { guarded([this] { CustomizeListClick(); }); });
    QAction* help = tools->addAction(QStringLiteral("&Help"));
    connect(help, &QAction::triggered, this, [] { guarded([] { ShowHelpContext(320); }); });
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(CreateRows());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(scroll, 1);
    // Must follow CreateRows, which fills edits_ and creates ItemCodeSize; both are used here
    // unchecked.
    ShowValues();
    resize(560, 600);
}

TCustDesc::~TCustDesc()
{
    // An accepted close has already cleared flagHeld_. This release is for a window destroyed
    // without one, for example together with its parent.
    if (flagHeld_)
        guarded([this] { ReleasePostingFlag(users_, PostingFlag::CustomDescriptions); });
}

QWidget* TCustDesc::CreateRows()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Description"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Custom List"), page), 0, 3);
    int line = 1;
    for (const Row& row : rows()) {
        grid->addWidget(new QLabel(row.caption, page), line, 0);
        if (row.field.isEmpty()) {
            auto* button = new QPushButton(QStringLiteral("Email Text..."), page);
            button->setObjectName(row.list);
            const QString field = row.list;
            connect(button, &QPushButton::clicked, this,
                [this, field] { guarded([this, field] { MailTextClick(field); }); });
            grid->addWidget(button, line++, 1, Qt::AlignLeft);
            continue;
        }
        auto* edit = new QLineEdit(page);
        edit->setObjectName(row.field);
        edit->setMaxLength(row.maxLength > 0 ? row.maxLength : values_->FieldSize(row.field));
        const QString field = row.field;
        // textEdited reports the user's typing but not setText, so ShowValues can refill the edits
        // without writing the values back.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            guarded([this, field, text] { values_->SetText(field, text); });
        });
        edits_[field] = edit;
        grid->addWidget(edit, line, 1);
        // The text of this row is fixed but its size is not, so it is the one row with a box in
        // the Size column. That box is not in edits_ and has its own check instead of the direct
        // SetText.
        if (field == QLatin1String("itemcoden")) {
            edit->setEnabled(false);
            ItemCodeSize = new QLineEdit(page);
            ItemCodeSize->setObjectName(QStringLiteral("itemcodes"));
            ItemCodeSize->setMaxLength(2);
            ItemCodeSize->setMaximumWidth(40);
            connect(ItemCodeSize, &QLineEdit::editingFinished, this, [this] {
                // The refusal's message takes the focus from the box: that is
                // no second leaving to refuse again.
                if (!refusingSize_)
                    guarded([this] { ItemCodeSizeExit(); });
            });
            grid->addWidget(ItemCodeSize, line, 2);
        }
        if (!row.list.isEmpty()) {
            auto* box = new QComboBox(page);
            box->setObjectName(row.list);
            // The filter is installed on these boxes alone, which lets eventFilter take the
            // watched object's name as a list name without testing it.
            box->installEventFilter(this);
            ListBoxes[row.list] = box;
            FillListBox(row.list);
            grid->addWidget(box, line, 3);
        }
        ++line;
    }
    return page;
}

void TCustDesc::ShowValues()
{
    for (const auto& [field, edit] : edits_)
        edit->setText(values_->Text(field));
    // Formatted the same way as in closeEvent, so an untouched box compares equal there and is not
    // checked again.
    ItemCodeSize->setText(QString::number(values_->Value(QStringLiteral("itemcodes")).toInt()));
}

void TCustDesc::FillListBox(const QString& list)
{
    QComboBox* box = ListBoxes.at(list);
    // The box is filled again after its list was edited; without clearing, the old entries would
    // stay beside the new ones.
    box->clear();
    TtbTable table(&database_);
    table.SetTableName(list);
    table.SetReadOnly(true);
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        box->addItem(table.Fields(0).AsString().trimmed());
}

// Takes over the typed size if it is an integer that SetItemCodeSize accepts. Otherwise it reports
// the reason itself and ends with EAbort, so that closeEvent does not go on to store.
void TCustDesc::ItemCodeSizeExit()
{
    const QString typed = ItemCodeSize->text().trimmed();
    try {
        // An empty box, or text such as "1x", leaves number false and is refused like a size out
        // of range.
        bool number = false;
        const int size = typed.toInt(&number);
        if (!number)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(typed));
        values_->SetItemCodeSize(size);
    } catch (const Exception&) {
        // The user stays in the box with the value refused, once told why.
        const ScopedFlag refusing(refusingSize_);
        ItemCodeSize->setFocus();
        ItemCodeSize->selectAll();
        handleApplicationException(std::current_exception());
        throw EAbort();
    }
}

void TCustDesc::LoadDefaultsClick()
{
    if (!dialogs().confirmYesNo(
            QStringLiteral("Are you sure you want to reset your custom descriptions to the defaults?")))
        return;
    values_->LoadDefaults();
    // The edits do not follow the values by themselves, so they are filled again after the reset.
    ShowValues();
}

void TCustDesc::MailTextClick(const QString& field)
{
    const MailTextButton& button = mailButton(field);
    TMemoDialog dialog(QLatin1String(button.dialogCaption), false, 249, this);
    dialog.resize(dialog.width(), 130);
    dialog.SetText(values_->MailText(field));
    auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
    const int topic = button.helpContext;
    connect(help, &QPushButton::clicked, &dialog, [topic] { guarded([topic] { ShowHelpContext(topic); }); });
    if (dialog.layout() != nullptr)
        dialog.layout()->addWidget(help);
    // Cancelling leaves the held text as it was. An accepted text goes into the held values and
    // waits for the store on closing.
    if (RunDialog(dialog) == QDialog::Accepted)
        values_->SetMailText(field, dialog.Text());
}

void TCustDesc::CustomizeListClick()
{
    // FocusedList outlives the focus, so the enabled state of the action is what tells whether a
    // list box still counts as focused.
    if (FocusedList.isEmpty() || !CustomizeListAction->isEnabled())
        return;
    TCustListMaint list(database_, FocusedList, this);
    RunDialog(list);
    // The dialog took the focus from the box, but eventFilter keeps FocusedList, so it still names
    // the list to read again. This runs however the dialog ended, as rows may have been changed
    // before that.
    FillListBox(FocusedList);
}

void TCustDesc::FinishClick() { CloseMdiChild(*this); }

void TCustDesc::closeEvent(QCloseEvent* event)
{
    // A click on the tool bar leaves the focus in the size box, so editingFinished has not run
    // yet. With 8 held and "12" typed, the texts differ and the check runs; a refusal throws and
    // Store is skipped.
    try {
        // A size typed but not yet left is checked before anything is stored.
        if (ItemCodeSize->text().trimmed()
            != QString::number(values_->Value(QStringLiteral("itemcodes")).toInt()))
            ItemCodeSizeExit();
        values_->Store();
        // Follows Store, so a store that throws also skips this step.
        values_->ApplyProgramWide();
    } catch (...) {
        // Nothing was stored: the window stays open with the user's values.
        event->ignore();
        // The message takes the focus. If that was in the size box, editingFinished would
        // otherwise start another check while the message is showing.
        const ScopedFlag refusing(refusingSize_);
        handleApplicationException(std::current_exception());
        return;
    }
    // Given back only after the steps above succeeded, because a window that stays open must go on
    // holding the flag.
    ReleasePostingFlag(users_, PostingFlag::CustomDescriptions);
    flagHeld_ = false;
    event->accept();
}

bool TCustDesc::eventFilter(QObject* watched, QEvent* event)
{
    // "Customize List" serves the custom-list box that has the focus; the
    // tool bar's buttons take no focus, so a click keeps it there.
    if (event->type() == QEvent::FocusIn) {
        FocusedList = watched->objectName();
        CustomizeListAction->setEnabled(true);
    } else if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Opening a box's drop-down also sends FocusOut, with PopupFocusReason, and the action
        // stays enabled then. FocusedList is deliberately not cleared: CustomizeListClick needs it
        // after its dialog has taken the focus.
        CustomizeListAction->setEnabled(false);
    }
    return QWidget::eventFilter(watched, event);
}

TCustDesc* CreateCustomDescriptions(TtbDatabase& database, TGFDM& users)
{
    if (!ClaimPostingFlag(users, PostingFlag::CustomDescriptions)) {
        dialogs().showMessage(PostingFlagRefusal(PostingFlag::CustomDescriptions));
        throw EAbort();
    }
    try {
        // Created without a parent; WA_DeleteOnClose deletes the window once a close is accepted.
        return new TCustDesc(database, users);
    } catch (...) {
        // If the constructor throws, the destructor does not run, so the claimed flag has to be
        // released here.
        ReleasePostingFlag(users, PostingFlag::CustomDescriptions);
        throw;
    }
}

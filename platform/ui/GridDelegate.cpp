#include "platform/ui/GridDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/db/Field.h"
#include "platform/ui/DataSetModel.h"
#include "platform/db/EditMask.h"
#include "platform/ui/PictureMask.h"
#include "platform/ui/RichText.h"

namespace {

// Multi-line editors open taller than their cell so a few lines show.
constexpr int multiLineRows = 5;

// Keys reach the list while it is open and the line edit otherwise, so the
// filter watches both and acts only while the list shows.
class ListTypingFilter final : public QObject {
public:
    ListTypingFilter(QComboBox& combo, ListTypingRule rule)
        : QObject(&combo)
        , combo_(combo)
        , rule_(std::move(rule))
    {
        combo.view()->installEventFilter(this);
        combo.lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        if (!combo_.view()->isVisible()) {
            typed_ = false;
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // The list would otherwise replace what was typed by its highlighted
        // entry, which typing does not move.
        if (typed_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (type == QEvent::KeyPress)
                combo_.hidePopup();
            key->accept();
            return true;
        }
        const QString text = key->text();
        const bool printable = text.size() == 1 && text.front().isPrint();
        if (type == QEvent::KeyPress && printable) {
            combo_.setEditText(rule_.press(typed_ ? combo_.currentText() : QString(), text.front()));
            typed_ = true;
            return true;
        }
        if (type == QEvent::KeyRelease && !key->isAutoRepeat())
            combo_.setEditText(rule_.release(combo_.currentText(), key->key()));
        return false;
    }

private:
    QComboBox& combo_;
    ListTypingRule rule_;
    bool typed_ = false;
};

}

ListColumnEditor::ListColumnEditor(QStringList texts, QStringList values, bool editable)
    : texts_(std::move(texts))
    , values_(std::move(values))
    , editable_(editable)
{
}

ListColumnEditor::ListColumnEditor(std::function<ListChoices()> source, bool editable)
    : source_(std::move(source))
    , editable_(editable)
{
}

QWidget* ListColumnEditor::Create(QWidget* parent)
{
    if (source_) {
        ListChoices choices = source_();
        texts_ = std::move(choices.texts);
        values_ = std::move(choices.values);
    }
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable_);
    // A typed text that names no entry stays the typed text, for the field's
    // rules to judge; it never becomes an entry of its own.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(texts_);
    // The list opens as wide as its entries, whatever the column's width, so
    // no entry is cut.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0)
        + combo->view()->verticalScrollBar()->sizeHint().width() + 2 * combo->view()->frameWidth());
    if (editable_ && typingRule_.press)
        new ListTypingFilter(*combo, typingRule_);
    return combo;
}

void ListColumnEditor::Load(QWidget* editor, const QString& value)
{
    auto* combo = static_cast<QComboBox*>(editor);
    const int index = values_.isEmpty() ? texts_.indexOf(value) : values_.indexOf(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (editable_)
        combo->setEditText(value);
    // Typing replaces the text shown, as in a one-line cell.
    if (editable_)
        combo->lineEdit()->selectAll();
}

QString ListColumnEditor::Value(QWidget* editor) const
{
    const auto* combo = static_cast<QComboBox*>(editor);
    const QString text = combo->currentText();
    if (!editable_)
        return values_.isEmpty() ? text : values_.value(combo->currentIndex());
    // The list completes a typed code with its entry's text in the case
    // typed ("main - Main Yard").
    qsizetype entry = texts_.indexOf(text);
    for (qsizetype i = 0; entry < 0 && i < texts_.size(); ++i)
        if (texts_[i].compare(text, Qt::CaseInsensitive) == 0
            || values_.value(i).trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            entry = i;
    if (entry < 0 || values_.isEmpty())
        return text;
    return values_.value(entry);
}

GridDelegate::GridDelegate(DataSetModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{
}

void GridDelegate::SetPicture(const QString& fieldName, const QString& picture)
{
    pictures_.insert(fieldName.toLower(), picture);
}

void GridDelegate::SetEditorKind(const QString& fieldName, CellEditorKind kind)
{
    kinds_.insert(fieldName.toLower(), kind);
}

CellEditorKind GridDelegate::EditorKind(const QString& fieldName) const
{
    return kinds_.value(fieldName.toLower(), CellEditorKind::Line);
}

void GridDelegate::SetColumnEditor(const QString& fieldName, std::shared_ptr<GridColumnEditor> editor)
{
    if (editor)
        editors_.insert(fieldName.toLower(), std::move(editor));
    else
        editors_.remove(fieldName.toLower());
}

bool GridDelegate::DropsDown(const QString& fieldName) const
{
    const auto editor = editors_.value(fieldName.toLower());
    return editor && editor->DropsDown();
}

QString GridDelegate::fieldOf(const QModelIndex& index) const
{
    return model_.Columns().at(std::size_t(index.column())).fieldName;
}

QWidget* GridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QString field = fieldOf(index);
    if (const auto editor = editors_.value(field.toLower()))
        return editor->Create(parent);
    switch (EditorKind(field)) {
    case CellEditorKind::RichText:
        return new QTextEdit(parent);
    case CellEditorKind::Memo:
        return new QPlainTextEdit(parent);
    case CellEditorKind::Line:
        break;
    }
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    const TField* fieldObject = model_.FieldOf(index.column());
    // A masked code is typed as the clerk writes it ("24-1002"): filling
    // the mask's places from the left would spread it across the mask's
    // separators. The stored code shows in its mask once written.
    const EditMask mask(fieldObject ? fieldObject->EditMask() : QString());
    // A picture bounds what may be typed itself; cutting the typing at the
    // field's size as well would drop keystrokes unseen, where the field's
    // rules could refuse a text too long to store.
    const QString picture = Picture(field);
    if (mask.IsEmpty() && picture.isEmpty() && fieldObject && fieldObject->Size() > 0)
        line->setMaxLength(fieldObject->Size());
    if (!picture.isEmpty())
        line->setValidator(new PictureValidator(picture, line));
    return line;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    ShowInEditor(editor, index, index.data(Qt::EditRole).toString());
}

void GridDelegate::ShowInEditor(QWidget* editor, const QModelIndex& index, const QString& value) const
{
    const QString field = fieldOf(index);
    if (const auto custom = editors_.value(field.toLower())) {
        custom->Load(editor, value);
        return;
    }
    // The whole text is selected, as in a one-line cell, so that typing
    // replaces it.
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        LoadStoredText(*rich->document(), value);
        rich->selectAll();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(PlainTextOf(value));
        memo->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const TField* fieldObject = model_.FieldOf(index.column());
        const EditMask mask(fieldObject ? fieldObject->EditMask() : QString());
        line->setText(mask.Display(value));
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString field = fieldOf(index);
    QString value;
    if (const auto custom = editors_.value(field.toLower()))
        value = custom->Value(editor);
    else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        const TField* fieldObject = model_.FieldOf(index.column());
        value = StoredRichTextFor(*rich->document(), fieldObject ? fieldObject->Size() : 0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        value = memo->toPlainText();
        // A stored rich text shown plain and left as it was stays as stored.
        if (value == PlainTextOf(index.data(Qt::EditRole).toString()))
            return;
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const TField* fieldObject = model_.FieldOf(index.column());
        value = EditMask(fieldObject ? fieldObject->EditMask() : QString()).TypedValue(line->text());
    }
    // Writing an unchanged text back would put the record into edit state
    // for nothing.
    if (value == index.data(Qt::EditRole).toString())
        return;
    try {
        model->setData(index, value, Qt::EditRole);
    } catch (...) {
        refusal_ = { std::current_exception(), index, value };
    }
}

namespace {

const char* const releasedProperty = "qzReleased";

}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    editor->setProperty(releasedProperty, true);
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridDelegate::Released(const QWidget* editor) { return editor->property(releasedProperty).toBool(); }

namespace {

bool isMultiLine(const QObject* editor)
{
    return qobject_cast<const QTextEdit*>(editor) != nullptr || qobject_cast<const QPlainTextEdit*>(editor) != nullptr;
}

QTextCursor cursorOf(const QObject* editor)
{
    if (const auto* rich = qobject_cast<const QTextEdit*>(editor))
        return rich->textCursor();
    return static_cast<const QPlainTextEdit*>(editor)->textCursor();
}

void setCursorOf(QObject* editor, const QTextCursor& cursor)
{
    if (auto* rich = qobject_cast<QTextEdit*>(editor))
        rich->setTextCursor(cursor);
    else
        static_cast<QPlainTextEdit*>(editor)->setTextCursor(cursor);
}

QAbstractItemView* viewOf(const QWidget* editor)
{
    for (QWidget* parent = editor->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(parent))
            return view;
    return nullptr;
}

}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // An editor the view let go of (the columns rebuilt under its edit) ends
    // no edit any more, whatever happens to it on its way out.
    if (object->property(releasedProperty).toBool())
        return false;
    // Another window taking the focus (a program the cell's rule started, a
    // question it asks) is no leaving of the cell, as it is none of a data
    // box: the text stays unwritten until the clerk, back, leaves the cell.
    // Written on the way out instead, a rule that starts a program would
    // start it again each time that program's window comes up.
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        return false;
    if (event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto* editor = static_cast<QWidget*>(object);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const auto leave = [this, editor](QAbstractItemDelegate::EndEditHint hint) {
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, hint);
        return true;
    };
    // The cell written and closed, the key goes on to the grid, which acts
    // on it as on its own.
    const auto passOn = [editor, key, &leave] {
        QAbstractItemView* view = viewOf(editor);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
        leave(NoHint);
        if (view != nullptr)
            QCoreApplication::sendEvent(view, &again);
        return true;
    };
    // Ctrl+Tab leaves the grid from an open cell too.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier))
        return passOn();
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!isMultiLine(object)) {
        // Enter leaves a one-line cell at once, as Tab does: left to the
        // view, the key would move on before the editor's own delayed
        // commit, which then finds its editor gone.
        const auto* list = qobject_cast<const QComboBox*>(object);
        if (enter && modifiers == Qt::NoModifier && (list == nullptr || !list->view()->isVisible()))
            return leave(SubmitModelCache);
        return QStyledItemDelegate::eventFilter(object, event);
    }
    switch (key->key()) {
    case Qt::Key_Tab:
        return modifiers == Qt::NoModifier ? leave(EditNextItem) : false;
    case Qt::Key_Backtab:
        return leave(EditPreviousItem);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::ControlModifier) {
            QTextCursor cursor = cursorOf(editor);
            cursor.insertBlock();
            setCursorOf(editor, cursor);
            return true;
        }
        return modifiers == Qt::NoModifier ? leave(SubmitModelCache) : false;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Past its first or last line the arrow moves in the grid, as it
        // does from a one-line cell.
        QTextCursor cursor = cursorOf(editor);
        if (modifiers != Qt::NoModifier
            || cursor.movePosition(key->key() == Qt::Key_Down ? QTextCursor::Down : QTextCursor::Up))
            return false;
        return passOn();
    }
    default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
}

void GridDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect rect = option.rect;
    const CellEditorKind kind
        = editors_.contains(fieldOf(index).toLower()) ? CellEditorKind::Line : EditorKind(fieldOf(index));
    if (kind != CellEditorKind::Line)
        rect.setHeight(std::max(rect.height(), option.fontMetrics.height() * multiLineRows));
    editor->setGeometry(rect);
}

#pragma once
// Cell editors of a data grid. A column edits in a one-line entry that keeps
// the field's edit mask and the column's picture, unless it has an editor of
// its own: a rich-text or memo editor (the column's control type), or any
// GridColumnEditor the window gives it (drop-down lists, lookup combos).

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>

class DataSetModel;

// An editor a window gives a column.
class GridColumnEditor {
public:
    virtual ~GridColumnEditor() = default;
    virtual QWidget* Create(QWidget* parent) = 0;
    // Shows the field's value (its edit text).
    virtual void Load(QWidget* editor, const QString& value) = 0;
    // The value to write into the field.
    virtual QString Value(QWidget* editor) const = 0;
    // Whether the editor is a list that F4 drops down.
    virtual bool DropsDown() const { return false; }
};

// The entries of a drop-down list: the texts shown and, when not empty, what
// is stored for them, item by item.
struct ListChoices {
    QStringList texts;
    QStringList values;
};

// How typing changes the text of an editable list while its list is open
// (codes the host stores right-justified, say): each printable character
// replaces the text by press(text, character) instead of being typed, and
// each key release (no auto-repeat) then replaces it by release(text, Qt key).
// The first character typed after the list opens starts from an empty text:
// the text shown then is the highlighted entry's, which nobody typed.
struct ListTypingRule {
    std::function<QString(const QString& text, QChar key)> press;
    std::function<QString(const QString& text, int key)> release;
};

// A drop-down list of texts (typing free text too when editable). values,
// when given, are what is stored for the texts, item by item. Typing into an
// editable list replaces the text shown; the text left is stored as the
// value of the entry it names (its text, or its value in any case), or as
// typed when it names none, for the field's rules to accept or refuse.
class ListColumnEditor final : public GridColumnEditor {
public:
    explicit ListColumnEditor(QStringList texts, QStringList values = {}, bool editable = false);
    // A list read afresh from source each time the editor opens (the
    // entries depend on the record: the extras of the line's job, say).
    explicit ListColumnEditor(std::function<ListChoices()> source, bool editable = false);
    QWidget* Create(QWidget* parent) override;
    void Load(QWidget* editor, const QString& value) override;
    QString Value(QWidget* editor) const override;
    bool DropsDown() const override { return true; }
    // Applies rule to the editors created from now on while their list is
    // open; ignored unless the list is editable. Both functions must be set.
    // Once the rule has changed the text, Enter closes the list keeping the
    // text rather than taking the highlighted entry.
    void SetTypingRule(ListTypingRule rule) { typingRule_ = std::move(rule); }

private:
    std::function<ListChoices()> source_;
    ListTypingRule typingRule_;
    QStringList texts_;
    QStringList values_;
    bool editable_ = false;
};

enum class CellEditorKind { Line, RichText, Memo };

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(DataSetModel& model, QObject* parent = nullptr);

    void SetPicture(const QString& fieldName, const QString& picture);
    QString Picture(const QString& fieldName) const { return pictures_.value(fieldName.toLower()); }
    void SetEditorKind(const QString& fieldName, CellEditorKind kind);
    CellEditorKind EditorKind(const QString& fieldName) const;
    void SetColumnEditor(const QString& fieldName, std::shared_ptr<GridColumnEditor> editor);
    // Whether the column's editor is a list (GridColumnEditor::DropsDown).
    bool DropsDown(const QString& fieldName) const;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Shows value (a value as setModelData writes it) in the editor of index.
    void ShowInEditor(QWidget* editor, const QModelIndex& index, const QString& value) const;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The view lets go of an editor: its edit ended, or the model was reset
    // under it. The editor is marked (Released) and ends no edit any more
    // (eventFilter passes its events by) before it goes.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Whether the view has let go of editor.
    static bool Released(const QWidget* editor);
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The refusal of the last value written (the field's rules threw), the
    // cell it was typed into and the value refused, taken once. setModelData keeps it rather
    // than throwing through the view, whose editing would be left half done:
    // the view closes the editor first and then hands the refusal on.
    struct Refusal {
        std::exception_ptr error;
        QPersistentModelIndex cell;
        QString value;
    };
    Refusal TakeRefusal() { return std::exchange(refusal_, Refusal {}); }

protected:
    // Tab, Shift+Tab and Enter leave a multi-line editor as they leave a
    // one-line cell; Ctrl+Enter starts a new line in it. Another window
    // taking the focus leaves the edit open and its text unwritten.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QString fieldOf(const QModelIndex& index) const;

    DataSetModel& model_;
    QHash<QString, QString> pictures_;
    QHash<QString, CellEditorKind> kinds_;
    QHash<QString, std::shared_ptr<GridColumnEditor>> editors_;
    mutable Refusal refusal_;
};

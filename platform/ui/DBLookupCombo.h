#pragma once
// TDBLookupCombo: an entry whose value is chosen from a list of another data
// set (the lookup source): the list drops down as a grid with its own columns
// ("GGROUP\t10\tTax Group", ...) on F4, Alt+Down or the button, opens on the
// record of the current value, and moves as the user types (the typed text is
// sought at the start of LookupField, unless the window transforms it, as it
// does for right-justified codes). Enter or a click chooses the current record:
// its LookupField value becomes the control's value and, when bound to a field,
// the field's value. Esc closes the list. Free text typed into the entry goes
// into the field when the control is left.
//
// Unbound (no data source) it serves as the lookup editor of grid columns
// (LookupColumnEditor).

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QStringList>

#include "platform/ui/FieldBinding.h"
#include "platform/ui/GridDelegate.h"

class QFrame;
class QHBoxLayout;
class QPushButton;
class TDataSet;
class TDBGrid;

class TDBLookupCombo final : public QLineEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBLookupCombo(QWidget* parent = nullptr);
    ~TDBLookupCombo() override;

    TDataSource* LookupSource() const;
    void SetLookupSource(TDataSource* source);
    // The field of the lookup data set whose value is chosen.
    QString LookupField;
    // The list's columns.
    void SetSelected(const QStringList& columns);
    // Codes the lookup set keeps in upper case: what is typed into the entry
    // or the open list is taken in upper case.
    bool UpperCase = false;
    // A button in a row under the list ("Go To &First", say); clicking it
    // leaves the list open.
    QPushButton* AddListButton(const QString& caption, std::function<void()> onClick);

    QString Value() const;
    // Shows value (unbound controls; bound ones show their field).
    void SetValue(const QString& value);

    void DropDown();
    // Closes the list; with accept the current record is chosen.
    void CloseUp(bool accept);
    bool IsDroppedDown() const;
    TDBGrid& DropDownGrid() { return *grid_; }

    // Runs before the list opens (a window makes the list a detail of the
    // current record, say).
    std::function<void()> OnDropDown;
    // The search text after a key typed while the list is open; default: the
    // text with the key appended.
    std::function<QString(const QString& text, QChar key)> OnSearchKeyPress;
    // The search text after a key is released while the list is open;
    // default: unchanged.
    std::function<QString(const QString& text, int key)> OnSearchKeyUp;
    // How a search text is sought (IncrementalSearch.h); default: the text at
    // the start of LookupField.
    std::function<bool(TDataSet& dataSet, const QString& text)> Search;
    // The search text while the list is open.
    QString SearchText() const { return searchText_; }

Q_SIGNALS:
    void closedUp(bool accepted);
    // The user is done with the entry: Enter, or the focus moved on to
    // another control. Another window, a message or a menu taking the focus
    // for a while (a change of the window's state, say) is no exit.
    void exited();

protected:
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    TDataSet* lookupDataSet() const;

    QFrame* popup_ = nullptr;
    TDBGrid* grid_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QString searchText_;
    bool showing_ = false;
};

// The lookup combo as a grid column's editor.
class LookupColumnEditor final : public GridColumnEditor {
public:
    // configure sets up each editor the grid creates (lookup source, field,
    // columns, search).
    explicit LookupColumnEditor(std::function<void(TDBLookupCombo&)> configure);
    QWidget* Create(QWidget* parent) override;
    void Load(QWidget* editor, const QString& value) override;
    QString Value(QWidget* editor) const override;

private:
    std::function<void(TDBLookupCombo&)> configure_;
};

#pragma once
// Data-aware choice controls: a check box, a radio group and a combo box, each
// bound to one field. A choice the user makes is written into the field at once
// (the data set enters edit state first); a field the user may not change
// leaves the control disabled.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStringList>

#include "platform/ui/FieldBinding.h"

class QButtonGroup;

// Checked when the field is true (a boolean field) or its text is one of
// ValueChecked's ";"-separated values (any case).
class TDBCheckBox final : public QCheckBox, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    // What a text field holds when checked and unchecked (the first value of
    // each list is written).
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

protected:
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
};

// One radio button per item; the field holds the item's value (Values, or the
// item's caption when there are no values). A value no item has checks none.
class TDBRadioGroup final : public QGroupBox, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    QStringList Values() const { return values_; }
    void SetValues(const QStringList& values);
    // The index of the checked item, -1 for none.
    int ItemIndex() const;
    // Buttons laid out in this many columns.
    void SetColumns(int columns);

protected:
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;

private:
    void rebuild();
    QString valueOf(int index) const;

    QStringList items_;
    QStringList values_;
    int columns_ = 1;
    QButtonGroup* buttons_ = nullptr;
};

// A drop-down list of items; the field holds the item's value ("text\tvalue"
// items of the map list, else the text). Editable: free text is allowed and
// written when the control is left. F4 and Alt+Down open the list.
class TDBComboBox final : public QComboBox, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);

    // "text" or "text\tvalue" per item.
    void SetItems(const QStringList& items);
    void SetFreeText(bool freeText);

protected:
    bool event(QEvent* event) override;
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QStringList values_;
    bool showing_ = false;
};

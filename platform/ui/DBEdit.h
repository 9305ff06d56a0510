#pragma once
// TDBEdit: a one-line entry bound to a field. It shows the field's display text
// and, while it has the focus, the text to edit; a field's edit mask
// (EditMask.h) lays the text into its places; a picture (PictureMask.h) limits
// what may be typed. What the user typed goes into the field when the control
// is left, on Enter, before a function key's command and before the record
// is posted; Esc brings back the field's value.

#include <QLineEdit>

#include "platform/db/EditMask.h"
#include "platform/ui/FieldBinding.h"

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TDBEdit final : public QLineEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    // Picture mask of what may be typed; empty for none.
    QString Picture() const { return picture_; }
    void SetPicture(const QString& picture);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase);
    // A host code box takes the code typed in either form, with or without
    // its separators, as a grid's code cell does: it shows the code with its
    // separators and no places to type into, and hands what was typed to the
    // field's rules unless it has the mask's shape.
    void SetTypedFreely(bool typedFreely);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;

private:
    void userEdited();
    QString caseOf(const QString& text) const;

    QString picture_;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    EditMask mask_;
    bool typedFreely_ = false;
    bool showing_ = false;
};

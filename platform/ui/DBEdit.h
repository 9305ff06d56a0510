#pragma once
// TDBEdit: a one-line entry bound to a field. It shows the field's display text
// and, while it has the focus, the text to edit; a field's edit mask
// (EditMask.h) lays the text into its places; a picture (PictureMask.h) limits
// what may be typed. What the user typed goes into the field when the control
// is left, on Enter, and before the record is posted; Esc brings back the
// field's value.

#include <QLineEdit>

#include "platform/ui/EditMask.h"
#include "platform/ui/FieldDataLink.h"

class TDataSource;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name);
    TField* Field() const { return link_.Field(); }

    // Read-only regardless of the field (the field's own read-only state and
    // a read-only data set also make the control read-only).
    bool ReadOnly() const { return link_.ControlReadOnly; }
    void SetReadOnly(bool readOnly);
    // Picture mask of what may be typed; empty for none.
    QString Picture() const { return picture_; }
    void SetPicture(const QString& picture);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase);

    // Writes a pending change into the field now (see FieldDataLink::UpdateRecord).
    void UpdateRecord() { link_.UpdateRecord(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showField();
    void updateReadOnly();
    void userEdited();
    void writeField();
    QString caseOf(const QString& text) const;

    FieldDataLink link_;
    QString picture_;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    EditMask mask_;
    bool showing_ = false;
};

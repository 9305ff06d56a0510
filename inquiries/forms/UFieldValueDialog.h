#pragma once
// TFieldValueDialog: the locate and filter dialogs of the order inquiries: a
// field of the list to search ("Field") and the value typed ("Value"). The
// value is handed over as typed; the caller searches or filters with it as a
// value, never as part of an expression.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;

class TFieldValueDialog final : public QDialog {
    Q_OBJECT
public:
    // fields: (field name, label) pairs as "name\tlabel"; defaultField is
    // chosen first.
    TFieldValueDialog(const QString& caption, const QStringList& fields, const QString& defaultField,
        QWidget* parent = nullptr);

    QString Field() const;
    QString Value() const;

    QComboBox* FieldBox = nullptr;
    QLineEdit* ValueEdit = nullptr;
};

#pragma once
// TDateEdit: a date box that is not bound to a field (a batch's dates, a
// report's date, a cut-off date), shown and typed in the program's short date
// format (FormatSettings) as the data-aware date boxes are, not in the
// desktop's.

#include <QDate>
#include <QDateEdit>

class TDateEdit final : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    explicit TDateEdit(const QDate& date, QWidget* parent = nullptr);
};

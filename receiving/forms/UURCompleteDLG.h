#pragma once
// TURCompleteDLG ("Complete Unit Rate Order"): the question receipt posting
// asks about each unit-rate order received beyond its value. No is the
// default and the Escape answer.

#include <QDialog>

class QLabel;
class QPushButton;

class TURCompleteDLG final : public QDialog {
    Q_OBJECT
public:
    explicit TURCompleteDLG(QWidget* parent = nullptr);

    // The message line, set by the caller.
    QLabel* Message = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;
};

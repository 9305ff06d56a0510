#pragma once
// TPostSt ("Post Physical"): posts the physical count of one location on an
// accounting date. The posting is inventory/PhysicalPosting.

#include <QWidget>

class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class TQZDM;

class TPostSt final : public QWidget {
    Q_OBJECT
public:
    explicit TPostSt(TQZDM& module, QWidget* parent = nullptr);

    QComboBox* Location = nullptr;
    QDateEdit* ACDate = nullptr;
    QPushButton* Post = nullptr;
    QProgressBar* Progress = nullptr;

    void PostClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQZDM& module_;
    QString adjustmentAccount_;
};

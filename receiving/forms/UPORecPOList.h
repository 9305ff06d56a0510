#pragma once
// TPORecPOList ("PO List"): the receipt vendor's orders that can be received
// and its open return authorities, one grid in front at a time; OK (or a
// double click) adds the chosen document to the receipt.

#include <functional>

#include <QDialog>

class PORecData;
class QPushButton;
class QStackedWidget;
class TDBGrid;

class TPORecPOList final : public QDialog {
    Q_OBJECT
public:
    TPORecPOList(PORecData& data, QWidget* parent = nullptr);
    ~TPORecPOList() override;

    // "List &Returns" / "List O&rders".
    void ListReturnsClick();
    // "&OK": adds the current order or return; the dialog closes with OK
    // when it was added (an order already on the receipt leaves it open).
    void OKClick();
    // A double click on a grid: as "&OK".
    void DoubleClick();
    bool ShowingReturns() const;
    // Typing letters, digits or one of * - . / \ _ seeks the order whose
    // number begins with what was typed; Delete, Backspace, Up and Down
    // start the search afresh.
    void SearchKey(int key, const QString& text);
    QString SearchText() const { return search_; }
    // "&View Order ": the current order shown read-only ("Purchase Order").
    void ViewOrderClick();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    TDBGrid* OrdersGrid = nullptr;
    TDBGrid* ReturnsGrid = nullptr;
    QPushButton* ListReturnsBtn = nullptr;
    QPushButton* ViewOrderBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddChosen();

    PORecData& data_;
    QString search_;
    QStackedWidget* grids_ = nullptr;
};

#pragma once
// TImportPo ("Import CSV Orders"): the file, how orders are numbered and
// whether they are committed at once; "&Import" checks the whole file, asks,
// writes the accepted orders and leaves the rejected ones with their reasons
// in Rejects.txt beside the file (each run appended under its heading),
// which "&Rejects" opens. While the dialog
// is open it holds the order-import posting flag.

#include <QDialog>
#include <QStringList>

#include "inquiries/forms/OrderImportControls.h"

class QPushButton;
class TQZDM;

class TImportPo final : public QDialog, public OrderImportControls {
    Q_OBJECT
public:
    // Claims the posting flag unless claimFlag is false (the import-only
    // mode, whose main window releases it).
    explicit TImportPo(TQZDM& module, QWidget* parent = nullptr, bool claimFlag = true);

    // "...": a file whose first lines are not order records is refused.
    void BrowseClick();
    // "&Import": the whole run over the named file.
    void ImportClick();
    // "&Rejects": the reject files of the folder last imported from.
    void RejectsClick();
    // "&Print": the audit list of the orders written since the dialog opened.
    void PrintClick();

    QPushButton* PrintBtn = nullptr;

    // Every order written since the dialog opened.
    const QStringList& WrittenOrders() const { return written_; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQZDM& module_;
    const HeldOrderImportFlag flag_;
    QString lastFolder_;
    QStringList written_;
};

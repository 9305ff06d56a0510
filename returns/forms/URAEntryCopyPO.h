#pragma once
// "Copy PO": copies the lines of the chosen order into the current RA with
// the return type picked here, showing the progress.

#include <QDialog>

class QComboBox;
class QProgressBar;
class RAEntryData;

class TRAEntryCopyPO final : public QDialog {
    Q_OBJECT
public:
    TRAEntryCopyPO(QWidget* owner, RAEntryData& data, const QString& ponumber);

    // OK: runs the copy (RAEntryData::CopyFromOrder), then closes.
    void OKClick();

    QComboBox* ReturnType = nullptr;
    QProgressBar* Progress = nullptr;

private:
    RAEntryData& data_;
    QString ponumber_;
};

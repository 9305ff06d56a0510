#pragma once
// The "Export Grid" dialog: where a grid's rows go (the clipboard or a file)
// and in which format (HTML, SYLK or text).

#include <QDialog>

#include "platform/ui/GridExport.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;

enum class ExportTarget { Clipboard, File };

class TExportGridDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TExportGridDialog(QWidget* parent = nullptr);

    ExportTarget Target() const;
    void SetTarget(ExportTarget target);
    GridExportFormat Format() const;
    void SetFormat(GridExportFormat format);

    static constexpr int HelpContext = 8050;

    QGroupBox* ExportTo = nullptr;
    QGroupBox* FileFormat = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    QButtonGroup* targets_ = nullptr;
    QButtonGroup* formats_ = nullptr;
};

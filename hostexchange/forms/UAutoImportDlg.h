#pragma once
// "Auto Import ": the one-time offer to start the host module's import task
// after every send. The send window fills the memo and reads the answer and
// the "Dont show this message again" tick, which is kept whatever button
// closes the dialog.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TAutoImportDLG final : public QDialog {
    Q_OBJECT
public:
    explicit TAutoImportDLG(QWidget* parent = nullptr);

    QPlainTextEdit* Memo = nullptr;
    QCheckBox* Dontshow = nullptr;
    QPushButton* EnableBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Shows the offer modally over parent with lines; dontShowAgain in and out.
// True for "Enable".
bool ShowAutoImportOffer(QWidget* parent, const QStringList& lines, bool& dontShowAgain);

#pragma once
// The frame of the dialogs that move finished documents to history (orders
// with their change orders: TPOToHist; receipts and invoices build on it
// the same way): the cut-off date, the trial-run box, the printer strip of
// the move's report design (kept, though the journals are text files), the
// progress bar and the tool bar "&Close", "&Printer Setup", "&View Log",
// "&Start" and help.
//
// The frame runs what every move dialog does alike:
// - showing while other workstations are in warns (SingleUserRefusal) and
//   disables "&Start"; a subclass's move asks SingleUser() again once its
//   question is answered;
// - "&Start" runs the subclass's PreProcess with "Trial Run" ticked, else
//   its TransferToHistory;
// - "&View Log" notes that the log was asked for, has the subclass write its
//   journal (WriteJournal: the path, or a refusal it shows itself and ends
//   with EAbort) and opens it with the desktop's text viewer through the
//   desktop launcher; a viewer that cannot start is named with
//   OpenFailureText and the file stays in the data folder;
// - closing after a move that moved something, while the log was not asked
//   for, asks whether to close without it.
// The rules of a move itself (copy by name, one transaction per document,
// the journal's columns) are inquiries/HistoryMove.h.

#include <functional>

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QToolButton;

class TMoveToHistoryFrame : public QDialog {
    Q_OBJECT
public:
    ~TMoveToHistoryFrame() override;

    // "&Start".
    void StarttfrClick();
    // "&View Log".
    void PrintjnlClick();
    bool LogAsked() const { return logAsked_; }

    // Closing: asks first after a move whose journal was not looked at.
    void reject() override;

    QDateEdit* CutoffDate = nullptr;
    QCheckBox* TrialRun = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QProgressBar* pb = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "&Close"
    QToolButton* PrintSetup = nullptr;
    QToolButton* Printjnl = nullptr; // "&View Log"
    QToolButton* Starttfr = nullptr; // "&Start"
    QToolButton* SpeedButton2 = nullptr; // help

protected:
    // caption: the dialog's; design: the report design whose printer the
    // strip shows; helpContext: the help button's topic.
    TMoveToHistoryFrame(const QString& caption, const QString& design, int helpContext, QWidget* parent);

    // The trial run and the move, each with its own question first.
    virtual void PreProcess() = 0;
    virtual void TransferToHistory() = 0;
    // Writes the journal of the last run into the data folder and returns
    // its path; a refusal is shown by the subclass and ends in EAbort.
    virtual QString WriteJournal() = 0;
    // Whether the last move moved at least one document.
    virtual bool MovedAnything() const = 0;
    // The text before the quoted file name when the viewer cannot start.
    virtual QString OpenFailureText() const = 0;

    // False, after the single-user warning, while other workstations are in.
    bool SingleUser() const;
    // A trial run or a move of the subclass's: asks question (warning,
    // Yes/No); on Yes, and for a move only while this workstation is alone,
    // runs run under the hourglass, empties the progress bar and shows the
    // message it returns.
    void RunAsked(const QString& question, bool move, const std::function<QString()>& run);
    // The journal of the last run: refused with nothingText when the run
    // listed nothing and with "You must move the records to history before
    // printing" when none has run (both end in EAbort); else lines() written
    // to fileName in the data folder, whose path is returned.
    QString WriteRunJournal(bool listedNothing, bool hasRun, const QString& nothingText, const QString& fileName,
        const std::function<QStringList()>& lines);
    // The progress bar: steps of a run, one step, back to empty.
    void StartProgress(int steps);
    void StepProgress();
    void ResetProgress();

    void showEvent(QShowEvent* event) override;

private:
    void PrinterSetupClick();

    QString design_;
    bool logAsked_ = false;
    bool shown_ = false;
};

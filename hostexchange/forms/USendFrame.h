#pragma once
// The frame of the three send windows: the destination of the import file
// with its picker, the process label and progress bar, the journal strip
// (printer, printer setup, preview, print, print to file) and the tool bar.
// The window holds its posting flag from its creation (CreateSendWindow
// claims it) to its destruction, on every way out, or past it while a host
// import it started still runs (KeepPostingFlagWhile). While a journal is being
// printed, Cancel, Post and closing are refused.

#include <functional>
#include <utility>

#include <QWidget>

#include "hostexchange/HostSend.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class TGFDM;

class TSendFrame : public QWidget {
    Q_OBJECT
public:
    ~TSendFrame() override;

    const SendKind& Kind() const { return kind_; }
    QString Destination() const;

    // Shows the step in progress.
    void ShowStep(const QString& step);

    // Offers auto import; tests replace it. Default: TAutoImportDLG.
    std::function<bool(const QStringList& lines, bool& dontShowAgain)> OfferAutoImport;

    QLineEdit* ExpDestination = nullptr;
    QToolButton* SpeedButton3 = nullptr; // "..."
    QLabel* FileLbl = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "&Cancel"
    QToolButton* PrintSetup = nullptr;
    QToolButton* PreviewBtn = nullptr;
    QToolButton* Printjnl = nullptr;
    QToolButton* Post = nullptr;
    QToolButton* SpeedButton2 = nullptr; // help

protected:
    // The window holds kind's flag already; users is where it is released.
    TSendFrame(const SendKind& kind, TGFDM& users, QWidget* parent);

    // Where the options of the window go (above the destination).
    QVBoxLayout& OptionsLayout() { return *options_; }
    // The folder the destination picker opens on.
    virtual QString PickerStartFolder() const = 0;
    // "P&ost", after the printing check.
    virtual void PostClick() = 0;
    // Before the journal is previewed, printed or its printer set up (the
    // design it uses may change).
    virtual void BeforePreview() {}
    virtual void BeforePrint() {}
    virtual void BeforePrinterSetup() {}

    // Refuses with "Printing is still in progress. Please wait." while a
    // journal prints (throws EAbort after saying so).
    void RefuseWhilePrinting() const;
    // After the send's commit: saves lines as the window's import file, says
    // so when it holds none or else starts the host's import (a program that
    // cannot be started is only a warning: the records are sent and the
    // import can be run in the host) and shows "Update to accounting
    // complete": a send with nothing new ends on the no-lines message alone.
    void SaveAndImport(const QStringList& lines);
    // The no-lines message when hasLines is false, else the host's import
    // (secondFile: also the kind's second program; lockImports: the lock the
    // programs hold while they run, StartHostImport); a program that cannot
    // be started is only a warning.
    void StartImport(bool hasLines, bool secondFile = false, const ImportLockMaker& lockImports = {});
    // The window's posting flag is kept past its closing while busy() is
    // true (the host's import it started still runs), then released.
    void KeepPostingFlagWhile(std::function<bool()> busy) { keepFlagWhile_ = std::move(busy); }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DestinationClick();
    void RunJournal(int kind);
    void PrinterSetupClick();

    const SendKind& kind_;
    TGFDM& users_;
    QVBoxLayout* options_ = nullptr;
    std::function<bool()> keepFlagWhile_;
};

// Claims kind's posting flag and creates the window with make; when another
// workstation holds the flag, says so and creates nothing (throws EAbort).
// The flag is released again when make throws.
QWidget* CreateSendWindow(const SendKind& kind, TGFDM& users, const std::function<QWidget*()>& make);

#pragma once
// shell: the application shell. The program entry (ProgramEntry) reads the
// command line (StartupArguments) into the program-wide settings
// (ProgramSettings) and opens the multi-document main window TMainForm, whose
// menus open the windows of every other part of the program.

#include <optional>

#include <QMainWindow>

#include "platform/ui/ApplicationErrors.h"
#include "shell/StartupArguments.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // Runs the start-up (FormCreate). While the window exists it is the
    // application-wide exception handler.
    explicit TMainForm(const StartupArguments& arguments, QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

    // The application-wide exception handler: appends the message to
    // ErrLog.txt in the data folder (ErrorLog.h) and shows it in the
    // application's error box.
    void AppException(const QString& message);

    // The restricted start: only the file tools, and the data folder in the
    // status bar.
    void OpenWithoutData();

protected:
    // Refuses to close while a child window is open.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void CreateMenus();
    void CreateStatusBar();

    StartupArguments arguments_;
    // A member, so that the handler is removed also when start-up fails
    // half-way through the constructor.
    std::optional<ExceptionHandlerInstallation> exceptionHandler_;
    QMdiArea* mdiArea_ = nullptr;
    QMenu* File1 = nullptr;
    QAction* Exit1 = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QLabel* statusPanel2_ = nullptr;
};

#pragma once
// The splash window shown while the main window starts. It stands in for the
// host suite's splash component: a show operation taking the program path,
// title, file version, year, text and two numbers, and a close operation.
// It stays on top of every window, so it closes itself before any dialog of
// start-up (a message, a question) shows: nothing it says may hide behind it.

#include <QWidget>

class TSplash final : public QWidget {
public:
    TSplash();

    // Shows the splash: title and text large, the program's version and year
    // below. timeoutSeconds is the longest the splash stays when not closed;
    // style 0 is the only style. programPath names the program shown.
    void ShowSplash(const QString& programPath, const QString& title, const QString& version,
        const QString& year, const QString& text, int timeoutSeconds, int style);
    void CloseSplash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

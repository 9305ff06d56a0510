#pragma once
// The program's application object. Qt must not see an exception travel
// through its event delivery, so every event is delivered inside a guard that
// passes an escaping exception to the application-wide handler
// (ApplicationErrors.h) and carries on with the next event.

#include <QApplication>

class QzApplication final : public QApplication {
    Q_OBJECT
public:
    // argc must outlive the application (Qt keeps a reference to it).
    QzApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

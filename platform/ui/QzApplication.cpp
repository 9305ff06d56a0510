/*
 * Hands a caught exception on as std::current_exception, which must be taken inside the catch
 * block, and reports the event as unhandled.
 */
#include "platform/ui/QzApplication.h"

#include "platform/ui/ApplicationErrors.h"

QzApplication::QzApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool QzApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleApplicationException(std::current_exception());
        return false;
    }
}

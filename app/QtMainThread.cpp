#include "QtMainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

void QtMainThread::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

void QtMainThread::invoke(std::function<void()> fn)
{
    // A blocking call queued from the GUI thread to itself would wait for itself.
    if (QThread::currentThread() == qApp->thread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // An exception must not cross Qt's event loop.
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

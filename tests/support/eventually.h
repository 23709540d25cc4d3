#pragma once
// Waits for what the program does on its own time (the engine's threads, a child process, the
// window system), running the UI thread's event loop meanwhile: true as soon as `condition`
// holds, false once `timeout` has passed without it.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

inline bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A short sleep, so that polling does not starve the threads it waits for.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

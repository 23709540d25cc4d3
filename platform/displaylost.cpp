/*
 * Chains a Qt message handler that passes each message on, then runs the exit hook on a fatal
 * Wayland warning before returning to the code that logged it. The hook does nothing off its
 * arming thread, so a warning raised elsewhere is queued to the application's thread.
 */
#include "platform/displaylost.h"

#include "platform/exithook.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>
#include <chrono>
#include <cstring>
#include <future>

namespace platform {

namespace {

QtMessageHandler previous = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previous)
        previous(type, context, text);
    if (type != QtWarningMsg || !isWaylandConnectionLost(qPrintable(text)))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        ExitHook::runNow();
        return;
    }
    // Shared ownership keeps the promise valid for the queued call even when the wait below has
    // timed out.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    QMetaObject::invokeMethod(app, [done] {
        ExitHook::runNow();
        done->set_value();
    }, Qt::QueuedConnection);
    ran.wait_for(std::chrono::seconds(2));
}

} // namespace

bool isWaylandConnectionLost(const char *message)
{
    // 28 and 48 are the literals' lengths, so only the start of the message has to match.
    return std::strncmp(message, "The Wayland connection broke", 28) == 0
           || std::strncmp(message, "The Wayland connection experienced a fatal error", 48) == 0;
}

void watchForTheDisplayLost()
{
    previous = qInstallMessageHandler(onMessage);
}

} // namespace platform

// SIGTERM, SIGINT and SIGHUP reach the event loop as quitRequested instead of ending the process,
// an ignored SIGHUP (nohup) stays ignored, and the handlers that were there before come back
// afterwards.

#include "platform/quitsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Turns the event loop until `seen` holds something or ten seconds pass.
bool waitFor(const std::vector<int> &seen)
{
    QElapsedTimer timer;
    timer.start();
    while (seen.empty() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !seen.empty();
}

std::atomic<int> previousHandlerRan{0};
extern "C" void previousHandler(int) { previousHandlerRan = 1; }

} // namespace

TEST(QuitSignals, TermIntAndHupBecomeOneRequestEachInTheEventLoop)
{
    platform::QuitSignals quit;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        std::vector<int> seen;
        const auto connection = QObject::connect(&quit, &platform::QuitSignals::quitRequested,
                                                 [&seen](int n) { seen.push_back(n); });
        ASSERT_EQ(std::raise(number), 0);
        // The handler ran and returned: the process is still here; the request comes from the loop.
        ASSERT_TRUE(waitFor(seen)) << number;
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, std::vector<int>{number});
        QObject::disconnect(connection);
    }
}

TEST(QuitSignals, SignalsBeforeTheLoopTurnsMakeOneRequest)
{
    platform::QuitSignals quit;
    std::vector<int> seen;
    QObject::connect(&quit, &platform::QuitSignals::quitRequested, [&seen](int n) { seen.push_back(n); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(waitFor(seen));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(QuitSignals, ThePreviousHandlersComeBack)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        const auto before = std::signal(number, previousHandler);
        {
            platform::QuitSignals quit;
        }
        previousHandlerRan = 0;
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_EQ(previousHandlerRan, 1) << number;
        std::signal(number, before);
    }
}

TEST(QuitSignals, AHangupIgnoredAtTheStartStaysIgnored)
{
    const auto before = std::signal(SIGHUP, SIG_IGN);
    {
        platform::QuitSignals quit;
        std::vector<int> seen;
        QObject::connect(&quit, &platform::QuitSignals::quitRequested, [&seen](int n) { seen.push_back(n); });
        ASSERT_EQ(std::raise(SIGHUP), 0);
        // A request would be in the pipe already; a turn of the loop delivers it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(std::signal(SIGHUP, SIG_IGN), SIG_IGN);
    }
    EXPECT_EQ(std::signal(SIGHUP, before), SIG_IGN);
}

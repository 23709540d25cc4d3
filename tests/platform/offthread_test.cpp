// The workers that serve the window: calls in turn share one named thread, a stuck call holds
// neither the next call nor its worker, and the window's callers (PathCall, DirectoryMover)
// start no thread per call.

#include "platform/offthread/directorymover.h"
#include "platform/offthread/lingeringthreads.h"
#include "platform/offthread/pathcall.h"
#include "platform/offthread/worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Only a guard against a hang: no figure here is a speed.
constexpr auto hang = 20s;

// The thread id is the kernel's, so it can be compared directly with the directory names under
// /proc/self/task that threadsNamed collects.
struct Seen {
    pid_t tid = 0;
    std::string name;
};

Seen here()
{
    // The zeroed buffer is larger than the 16 bytes a Linux thread name can take with its
    // terminator, and it reads as an empty name if the lookup fails.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return {gettid(), name};
}

// Posts `call` and waits for its report; what the call saw of its thread.
Seen runOn(offthread::Worker &worker, std::function<void()> call = {})
{
    // A promise can only be moved, so it is held by shared pointer to keep the report lambda
    // copyable. `where` is shared the same way: the call fills it in and the report reads it.
    auto seen = std::make_shared<std::promise<Seen>>();
    auto answer = seen->get_future();
    auto where = std::make_shared<Seen>();
    // The thread is recorded before `call` runs, so a call that throws still leaves its thread id
    // for the report. The empty default is tested first because invoking an empty std::function
    // throws.
    worker.post(
        [where, call] {
            *where = here();
            if (call)
                call();
        },
        [where, seen] { seen->set_value(*where); });
    EXPECT_EQ(answer.wait_for(hang), std::future_status::ready);
    return answer.get();
}

// The threads of this process whose name is `name`.
std::set<pid_t> threadsNamed(const QString &name)
{
    std::set<pid_t> tids;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QString task = tasks.next();
        QFile comm(task + QStringLiteral("/comm"));
        // The kernel ends comm with a newline, hence the trimming. A thread that ends between the
        // listing and the open fails to open and is skipped. The names asked for here fit into the
        // fifteen bytes the kernel keeps; a longer one would never match.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            tids.insert(pid_t(QFileInfo(task).fileName().toInt()));
    }
    return tids;
}

// Turns the calling thread's event loop until `done` holds. The condition is tested before the
// clock, so one that already holds returns true without handling an event.
template <class Done>
bool pumpUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + hang;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

TEST(Worker, CallsInTurnShareOneNamedThread)
{
    offthread::Worker worker("calls in turn");
    const Seen first = runOn(worker);
    EXPECT_EQ(first.name, "calls in turn");
    EXPECT_NE(first.tid, gettid());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(runOn(worker).tid, first.tid) << "call " << i;
    // Twenty-one calls have run by now; the count also rules out a second thread that was started
    // but never used.
    EXPECT_EQ(worker.threadsStarted(), 1u);
}

TEST(Worker, ANameLongerThanTheKernelKeepsIsCut)
{
    offthread::Worker worker("a name longer than fifteen bytes");
    // Linux keeps 16 bytes including the terminator, and pthread_setname_np refuses a longer name
    // instead of shortening it. The first fifteen bytes end with the "t" of "than".
    EXPECT_EQ(runOn(worker).name, "a name longer t");
}

TEST(Worker, AStuckCallHoldsNeitherTheNextCallNorTheWorker)
{
    offthread::Worker worker("stuck calls");
    std::promise<void> inside, release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> stuckReported;
    auto stuckDone = stuckReported.get_future();
    worker.post([&inside, gate] { inside.set_value(); gate.wait(); }, [&stuckReported] { stuckReported.set_value(); });
    // Waiting until the call is inside makes sure it occupies the thread before anything else is
    // posted; otherwise the next calls might meet an idle worker.
    ASSERT_EQ(inside.get_future().wait_for(hang), std::future_status::ready);

    // The next calls answer while the first is still held, on one fresh thread.
    const Seen next = runOn(worker);
    // A zero wait only polls: the timeout shows that the first call is still unreported although a
    // later one has answered.
    EXPECT_EQ(stuckDone.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(next.name, "stuck calls");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(runOn(worker).tid, next.tid) << "call " << i;
    // One thread for the held call and one shared by the six that followed.
    EXPECT_EQ(worker.threadsStarted(), 2u);

    // Released, the stuck call reports and its thread ends, joined by LingeringThreads.
    release.set_value();
    EXPECT_EQ(stuckDone.wait_for(hang), std::future_status::ready);
    EXPECT_TRUE(offthread::LingeringThreads::instance().settle(hang));
    // The worker stays with the replacement thread after the stuck one has ended.
    EXPECT_EQ(runOn(worker).tid, next.tid);
}

TEST(Worker, ACallThatThrowsStillReportsAndTheNextRunsOnTheSameThread)
{
    offthread::Worker worker("throwing call");
    // That runOn returns at all shows the report is made despite the exception.
    const Seen threw = runOn(worker, [] { throw std::runtime_error("failed"); });
    EXPECT_EQ(runOn(worker).tid, threw.tid);
    EXPECT_EQ(worker.threadsStarted(), 1u);
}

TEST(PathCall, CallsInTurnRunOnOneThread)
{
    offthread::PathCall call;
    std::set<pid_t> tids;
    int answers = 0;
    for (int i = 0; i < 20; ++i) {
        call.start([] { return here().tid; }, [&](pid_t tid) {
            tids.insert(tid);
            ++answers;
        });
        // Each answer is awaited before the next start, so the calls never overlap and `answers`
        // tells exactly which round is complete.
        ASSERT_TRUE(pumpUntil([&] { return answers == i + 1; }));
    }
    EXPECT_EQ(tids.size(), 1u);
    // Equal sets mean that no other thread of that name is left in the process, not even an idle
    // one.
    EXPECT_EQ(threadsNamed(QStringLiteral("folder check")), tids);
}

TEST(DirectoryMover, MovesInTurnListAndEnterOnOneThreadEach)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(name) + QStringLiteral("/inner")));
    // The current directory belongs to the whole process and every enter changes it, so it is put
    // back at the end, before the temporary tree is removed.
    const QString before = QDir::currentPath();

    offthread::DirectoryMover mover;
    std::vector<offthread::DirectoryMover::Listing> listings;
    int enterings = 0;
    QString enterError = QStringLiteral("none yet");
    QObject::connect(&mover, &offthread::DirectoryMover::listed, [&](const auto &listing) { listings.push_back(listing); });
    QObject::connect(&mover, &offthread::DirectoryMover::entered, [&](quint64, const QString &, const QString &error) {
        ++enterings;
        enterError = error;
    });

    std::set<pid_t> listers, enterers;
    for (int i = 0; i < 12; ++i) {
        // The folders cycle through a, b and c, so round 4 goes to b after a in round 3. Each
        // round therefore has to change the current directory for the check below to pass.
        const QString directory = root.path() + QStringLiteral("/") + QString(QChar(u'a' + i % 3));
        const quint64 request = mover.read(directory);
        mover.awaitListing(hang);
        ASSERT_EQ(listings.size(), size_t(i + 1));
        EXPECT_EQ(listings.back().request, request);
        EXPECT_EQ(listings.back().subdirectories, QStringList{QStringLiteral("inner")});
        mover.enter(request);
        ASSERT_TRUE(pumpUntil([&] { return enterings == i + 1; }));
        EXPECT_EQ(enterError, QString());
        EXPECT_EQ(QDir::currentPath(), directory);
        // Both names are sampled after every move and the ids accumulate, so a fresh thread seen
        // in any round would make its set larger than one.
        const auto listing = threadsNamed(QStringLiteral("dir listing"));
        const auto entering = threadsNamed(QStringLiteral("dir entering"));
        listers.insert(listing.begin(), listing.end());
        enterers.insert(entering.begin(), entering.end());
    }
    EXPECT_EQ(listers.size(), 1u);
    EXPECT_EQ(enterers.size(), 1u);
    ASSERT_TRUE(QDir::setCurrent(before));
}

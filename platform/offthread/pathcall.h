#pragma once
// PathCall: one question to the file system about a path the user chose (is it a directory,
// which disc folder does it stand for), asked off the UI thread, because a hung network mount or
// a drive retrying a scratched disc can hold a stat or a listing for good. A local disk answers
// in microseconds, so the caller waits a short patience for it and goes on at once, in the same
// order as a direct call; an answer that is not in by then arrives later as a queued call on the
// UI thread, unless the call was cancelled, replaced or destroyed first. Nothing here ever waits
// longer than the patience: cancel() and the destructor return at once.
//
// Threads: the calls run on the "folder check" Worker, one thread for every PathCall of the
// process (a fresh one when a call is stuck; worker.h). The worker and the PathCall share
// m_shared, which outlives both: Shared::mutex guards every field of it (the call
// wanted, whether it has answered, whether its answer is to be posted, and `receiver`, cleared by
// the destructor so that nothing is posted to a PathCall that is gone); Shared::answered signals
// an answer. The rest is the caller's thread only.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace offthread {

class PathCall {
public:
    static constexpr std::chrono::milliseconds DefaultPatience{100};
    // The name of the worker thread every PathCall's calls run on.
    static constexpr const char *WorkerName = "folder check";

    explicit PathCall(std::chrono::milliseconds patience = DefaultPatience);
    ~PathCall();
    PathCall(const PathCall &) = delete;
    PathCall &operator=(const PathCall &) = delete;

    // Runs `work` (which may block on the file system) on the folder-check worker and gives its
    // result to `then` on this thread: before start() returns when it answers within the
    // patience, otherwise from the event loop once it answers. A call still pending is dropped
    // first. `then` may start the next call.
    template <class Work, class Then>
    void start(Work work, Then then)
    {
        using Result = std::invoke_result_t<Work &>;
        // Written by the call's thread before it reports, read here only after the report.
        auto result = std::make_shared<std::optional<Result>>();
        startErased([work = std::move(work), result]() mutable { result->emplace(work()); },
                    [then = std::move(then), result]() mutable { then(std::move(**result)); });
    }

    // Drops the pending call, if any: its answer is never given.
    void cancel();

    // A call started and neither answered nor dropped.
    bool pending() const { return m_pending; }

private:
    struct Shared;

    void startErased(std::function<void()> work, std::function<void()> then);
    void answerLate(quint64 call);
    std::function<void()> finish();

    std::chrono::milliseconds m_patience;
    std::shared_ptr<Shared> m_shared;
    QObject m_receiver;  // the queued answers' context: they are dropped with it
    std::function<void()> m_then;
    quint64 m_lastCall = 0;
    bool m_pending = false;
};

} // namespace offthread

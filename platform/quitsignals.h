#pragma once
// QuitSignals: SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in the terminal, the terminal
// closed) turned into a signal on the UI thread, so that the program closes the way its Close
// button does instead of dying with its settings unwritten. A hangup that was ignored when the
// program started (nohup) stays ignored. The handler only writes a byte into a pipe (all a signal
// handler may safely do); a QSocketNotifier on the other end emits quitRequested in the event
// loop.
// One instance at a time; it restores the previous handlers when destroyed. UI thread.

#include <QObject>
#include <csignal>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace platform {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    // One end of the pipe, closed with its owner.
    struct PipeEnd {
        int fd = -1;
        PipeEnd() = default;
        PipeEnd(const PipeEnd &) = delete;
        PipeEnd &operator=(const PipeEnd &) = delete;
        ~PipeEnd();
    };

    void drain();

    PipeEnd readEnd_;
    PipeEnd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_; // destroyed before the descriptor it watches
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction previous_[std::size(kSignals)] {};
};

} // namespace platform

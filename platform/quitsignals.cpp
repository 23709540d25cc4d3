#include "platform/quitsignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace platform {

namespace {

// The handler's only state: where to write. -1 while no instance exists.
std::atomic<int> signalPipe{-1};

extern "C" void onQuitSignal(int number)
{
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a wake-up; losing this byte loses nothing.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::PipeEnd::~PipeEnd()
{
    if (fd >= 0)
        ::close(fd);
}

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the pipe for quit signals");
    readEnd_.fd = ends[0];
    writeEnd_.fd = ends[1];
    signalPipe.store(writeEnd_.fd);

    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        // Started with nohup, the program is meant to outlive its terminal: the hangup stays ignored.
        if (kSignals[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    signalPipe.store(-1);
}

void QuitSignals::drain()
{
    // Several signals before the loop turns make one request.
    unsigned char bytes[64];
    int last = 0;
    for (;;) {
        const ssize_t got = ::read(readEnd_.fd, bytes, sizeof bytes);
        if (got > 0)
            last = bytes[got - 1];
        else if (!(got < 0 && errno == EINTR))
            break;
    }
    if (last != 0)
        emit quitRequested(last);
}

} // namespace platform

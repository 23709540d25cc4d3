#pragma once
// LoopWatch: the longest time the UI thread's event loop went without running a 10 ms timer,
// from its construction on. A loop that keeps turning shows gaps of a few milliseconds; one
// that waits on a drive shows the whole wait. UI thread only.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace reliability {

class LoopWatch {
public:
    LoopWatch()
    {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_timer.start(10);
    }
    qint64 longestGapMs() { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace reliability

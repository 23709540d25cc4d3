#pragma once
// How a worker thread of the engine (a decoder, the presenter) says it cannot go on: it calls
// its report once, on its own thread, with the reason in the viewer's words, and ends. The
// engine then ends playback as a reader that fails does (engine.h). Unset, a failure is only
// logged.

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>

namespace engine {

using FailureReport = std::function<void(const QString &why)>;

// The line for a failure: `what` failed, and why (an exception's text, when it has one).
inline QString failureLine(const char *what, const char *why)
{
    const QString reason = why && *why ? QString::fromUtf8(why) : QString();
    return reason.isEmpty() ? QString::fromUtf8(what) : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(what), reason);
}

// Called from a worker's catch (...): the exception being handled, logged under `category` and
// reported (when there is a report) as failureLine(what, its text).
inline void reportCurrentFailure(const QLoggingCategory &category, const char *what, const FailureReport &report)
{
    const char *why = nullptr;
    try {
        throw;
    } catch (const std::exception &error) {
        why = error.what();
    } catch (...) {
    }
    const QString line = failureLine(what, why);
    qCCritical(category).noquote() << line;
    if (report)
        report(line);
}

} // namespace engine

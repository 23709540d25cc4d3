#pragma once
// The two ways a handler runs a step that may fail. No exception ever crosses a Qt slot or event
// handler: every handler step goes through one of these.

#include "platform/errorreport.h"

#include <exception>
#include <utility>

namespace platform {

// Runs `step`; any error ends it at once and is swallowed without a message.
// Returns true when the step ran to its end.
template <class Step>
bool guard(Step &&step) noexcept
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        return false;
    }
}

// Runs `step`; an error ends it and is shown through the standard error report.
// Returns true when the step ran to its end.
template <class Step>
bool reportingGuard(Step &&step) noexcept
{
    try {
        try {
            std::forward<Step>(step)();
            return true;
        } catch (const std::exception &error) {
            showErrorReport(error);
        } catch (...) {
            showErrorReport(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // The report itself failed; nothing more can be said.
    }
    return false;
}

} // namespace platform

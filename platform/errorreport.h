#pragma once
// The standard error report: what the window framework shows for an error that escapes a
// creation or destruction handler or the event loop.

#include <QString>
#include <exception>

namespace platform {

// The error's text with a full stop added when its last character sorts after ".".
QString errorReportText(const QString &errorText);

// Shows the standard error report for `error` (its what() is UTF-8).
void showErrorReport(const std::exception &error);
void showErrorReport(const QString &errorText);

} // namespace platform

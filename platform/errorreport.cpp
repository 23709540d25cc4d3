/*
 * Ends an error's text with a full stop where needed and hands it to the installed dialogs.
 */
#include "platform/errorreport.h"

#include "platform/dialogs.h"

namespace platform {

QString errorReportText(const QString &errorText)
{
    // Letters sort after ".", so "Failed" gains one, while "Failed!" and "Failed." stay unchanged.
    if (!errorText.isEmpty() && errorText.back() > QLatin1Char('.'))
        return errorText + QLatin1Char('.');
    return errorText;
}

void showErrorReport(const QString &errorText)
{
    dialogs().errorReport(errorReportText(errorText));
}

void showErrorReport(const std::exception &error)
{
    showErrorReport(QString::fromUtf8(error.what()));
}

} // namespace platform

#pragma once
// Records message boxes, error reports and beeps instead of showing them, in one ordered log.
// Installed for its lifetime; the dialogs installed before come back after it.

#include "platform/dialogs.h"
#include "tests/support/qtprinters.h"

#include <QString>
#include <QStringList>
#include <functional>

class RecordingDialogs final : public platform::Dialogs {
public:
    RecordingDialogs() : previous_(platform::installDialogs(this)) {}
    ~RecordingDialogs() override { platform::installDialogs(previous_); }
    RecordingDialogs(const RecordingDialogs &) = delete;
    RecordingDialogs &operator=(const RecordingDialogs &) = delete;

    void message(const QString &text) override
    {
        log << QStringLiteral("message:") + text;
        if (onMessage)
            onMessage(text);
    }
    void errorReport(const QString &text) override
    {
        log << QStringLiteral("error:") + text;
        if (onErrorReport)
            onErrorReport(text);
    }
    void beep() override { log << QStringLiteral("beep"); }

    QStringList errors() const { return filtered(QStringLiteral("error:")); }
    QStringList messages() const { return filtered(QStringLiteral("message:")); }

    QStringList log;
    // Runs while a message box would be open (for example to fail the control meanwhile).
    std::function<void(const QString &)> onMessage;
    // Runs while an error report would be open.
    std::function<void(const QString &)> onErrorReport;

private:
    platform::Dialogs *previous_;

    QStringList filtered(const QString &prefix) const
    {
        QStringList out;
        for (const QString &entry : log)
            if (entry.startsWith(prefix))
                out << entry.mid(prefix.size());
        return out;
    }
};

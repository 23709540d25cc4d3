#pragma once
// The modal interactions both windows use: the standard message dialog, the standard error report
// and the default beep. They go through one replaceable object so that tests install a recorder
// and never block in a modal loop. UI thread only.

#include <QString>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Message box: application title as caption, the text, one OK button, modal, centred on the
    // screen. Returns when the user dismisses it.
    virtual void message(const QString &text) = 0;
    // Standard error report: error icon, application title as caption, the text as given
    // (the full-stop rule is applied by the caller, see errorreport.h).
    virtual void errorReport(const QString &text) = 0;
    virtual void beep() = 0;
};

// The installed dialogs; the real Qt ones unless a test installed others.
Dialogs &dialogs();

// Installs `replacement` (not owned; must outlive its use), or the real dialogs for nullptr.
// Returns what was installed before (nullptr for the real dialogs).
Dialogs *installDialogs(Dialogs *replacement);

} // namespace platform

/*
 * Sends messages, error reports and beeps through one replaceable pointer, with a static Qt
 * implementation standing in while it is null.
 */
#include "platform/dialogs.h"

#include "platform/apptitle.h"
#include "platform/messagebox.h"

#include <QApplication>

#include <utility>

namespace platform {
namespace {

void showBox(MessageBox::Kind kind, const QString &text)
{
    MessageBox box(kind, applicationTitle(), text);
    box.exec();
}

class QtDialogs final : public Dialogs {
public:
    void message(const QString &text) override { showBox(MessageBox::Kind::Message, text); }
    void errorReport(const QString &text) override { showBox(MessageBox::Kind::Error, text); }
    void beep() override { QApplication::beep(); }
};

QtDialogs realDialogs;
Dialogs *installed = nullptr;

} // namespace

Dialogs &dialogs()
{
    return installed ? *installed : realDialogs;
}

Dialogs *installDialogs(Dialogs *replacement)
{
    // Returning the old pointer lets the caller put it back later, null included.
    return std::exchange(installed, replacement);
}

} // namespace platform

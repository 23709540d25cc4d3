#include "platform/dialogs.h"

#include "platform/apptitle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <utility>

namespace platform {
namespace {

void showCentredBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize size = box.sizeHint();
        box.move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
    }
    box.exec();
}

class QtDialogs final : public Dialogs {
public:
    void message(const QString &text) override { showCentredBox(QMessageBox::NoIcon, text); }
    void errorReport(const QString &text) override { showCentredBox(QMessageBox::Critical, text); }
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
    return std::exchange(installed, replacement);
}

} // namespace platform

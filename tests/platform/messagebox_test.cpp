// The real message boxes, as the user sees them: opened through the installed dialogs (no
// recorder), looked at while their modal loop runs, then dismissed with OK.

#include "platform/apptitle.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/screens.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Opens the real box for `text`; `look` sees it while it is open. OK then closes it; a box that
// does not come up fails the test instead of hanging it.
void whileShown(const std::function<void()> &open, const std::function<void(platform::MessageBox &)> &look)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<platform::MessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        look(*box);
        box->okButton()->click();
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    failsafe.start(30000);
    open();
    EXPECT_TRUE(seen) << "no message box came up";
}

QString longPath()
{
    return QStringLiteral("/media/") + QString(2030, QLatin1Char('x')) + QStringLiteral("/VIDEO_TS/");
}

} // namespace

TEST(RealMessageBox, ShowsPlainTextWrappedOnTheScreenWithOneOkButton)
{
    ASSERT_EQ(platform::installDialogs(nullptr), nullptr) << "these tests use the real dialogs";
    struct Case {
        const char *name;
        QString text;
        QString shown;
        bool error;
    };
    const Case cases[] = {
        {"markup stays as typed", "/media/<i>Disc</i>/VIDEO_TS/", "/media/<i>Disc</i>/VIDEO_TS/", false},
        {"an entity stays as typed", "a &amp; b <b>c</b>", "a &amp; b <b>c</b>", false},
        {"CR LF breaks the line", "No Directory \r\nDVDDirectory = /x/", "No Directory \nDVDDirectory = /x/", false},
        {"an empty message", "", "", false},
        {"a long path without a space", longPath(), longPath(), false},
        {"an error report with a long path", "Cannot open directory " + longPath() + ".",
         "Cannot open directory " + longPath() + ".", true},
    };
    const QRect screen = platform::primaryScreenAvailableArea();
    for (const Case &c : cases) {
        whileShown(
            [&] { c.error ? platform::dialogs().errorReport(c.text) : platform::dialogs().message(c.text); },
            [&](platform::MessageBox &box) {
                EXPECT_EQ(box.windowTitle(), platform::applicationTitle()) << c.name;
                EXPECT_EQ(box.textArea()->toPlainText(), c.shown) << c.name;
                // Shown as typed: nothing in the text is formatted.
                EXPECT_EQ(box.textArea()->document()->toRawText().size(), c.shown.size()) << c.name;
                EXPECT_FALSE(box.textArea()->document()->toHtml().contains(QStringLiteral("font-style:italic"))) << c.name;
                EXPECT_TRUE(box.textArea()->textInteractionFlags() & Qt::TextSelectableByMouse) << c.name;
                EXPECT_TRUE(screen.contains(box.frameGeometry())) << c.name << ": " << box.frameGeometry().x() << ","
                                                                 << box.frameGeometry().y() << " "
                                                                 << box.frameGeometry().width() << "x"
                                                                 << box.frameGeometry().height();
                EXPECT_TRUE(box.rect().contains(box.textArea()->geometry())) << c.name;
                EXPECT_TRUE(box.rect().contains(box.okButton()->geometry())) << c.name;
                // Every line of the text fits the text area's width: long lines wrapped.
                QTextDocument *document = box.textArea()->document();
                EXPECT_LE(document->idealWidth(), box.textArea()->viewport()->width() + 1) << c.name;
                // The wrapped text is all there: the area holds it, or scrolls to it.
                EXPECT_TRUE(document->size().height() <= box.textArea()->viewport()->height() + 1
                            || box.textArea()->verticalScrollBar()->isVisible())
                    << c.name;
                const Qt::WindowFlags flags = box.windowFlags();
                EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.name;
                EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.name;
                EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.name;
                EXPECT_EQ(box.findChildren<QPushButton *>().size(), 1) << c.name;
                EXPECT_EQ(box.okButton()->text().remove(QLatin1Char('&')), QStringLiteral("OK")) << c.name;
                EXPECT_TRUE(box.isModal()) << c.name;
            });
    }
}

TEST(RealMessageBox, IsAtLeastAsWideAsItsCaptionNeeds)
{
    const QString caption = QStringLiteral("A caption far longer than the short text below it");
    platform::MessageBox box(platform::MessageBox::Kind::Message, caption, QStringLiteral("x"));
    QFont title = QApplication::font();
    title.setBold(true);
    EXPECT_GE(box.width(), QFontMetrics(title).horizontalAdvance(caption));
    EXPECT_GE(box.width(), platform::MessageBox::captionWidth(caption));
    // And a longer caption needs more.
    EXPECT_GT(platform::MessageBox::captionWidth(caption + caption), platform::MessageBox::captionWidth(caption));
}

// The OK button is the platform's: with the style's icon where the style gives buttons icons
// (it comes once the box has been painted) and the button keeps its size when it comes.
TEST(RealMessageBox, TheOkButtonGetsTheStylesIconWithoutChangingSize)
{
    ASSERT_EQ(platform::installDialogs(nullptr), nullptr) << "these tests use the real dialogs";
    whileShown([] { platform::dialogs().message(QStringLiteral("/media/disc/VIDEO_TS/")); },
               [](platform::MessageBox &box) {
                   QPushButton &ok = *box.okButton();
                   const QSize before = ok.size();
                   const bool withIcon = box.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &box);
                   const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
                   const QImage expected = withIcon ? image(box.style()->standardIcon(QStyle::SP_DialogOkButton)) : QImage();
                   ASSERT_TRUE(!withIcon || !expected.isNull());
                   EXPECT_TRUE(QTest::qWaitFor([&] { return image(ok.icon()) == expected; }, 5000))
                       << (withIcon ? "the style's OK icon never came" : "an icon the style does not give");
                   QCoreApplication::processEvents();
                   EXPECT_EQ(ok.size(), before);
                   EXPECT_EQ(ok.text().remove(QLatin1Char('&')), QStringLiteral("OK"));
               });
}

#include "platform/messagebox.h"

#include "platform/initialplacement.h"
#include "platform/screens.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace platform {
namespace {

// A text line this wide or wider wraps: about 80 average characters, as a box of prose would be.
constexpr int MaxTextWidth = 560;
// What a window manager's frame takes around a box, before it has framed it.
const QMargins FrameAllowance(8, 32, 8, 8);

QString shownText(QString text)
{
    // Lines end in CR LF in the messages; a lone CR also breaks the line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int naturalWidth(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

int MessageBox::captionWidth(const QString &caption)
{
    QFont title = QApplication::font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    // Beside the text a title bar holds the window's icon and up to three buttons with their
    // padding, each about a title's height and a half (about 110 pixels at the usual sizes).
    return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

MessageBox::MessageBox(Kind kind, const QString &caption, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);

    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    if (kind == Kind::Error) {
        auto *icon = new QLabel(this);
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(side, side));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }

    text_ = new QTextEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setAcceptRichText(false);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    text_->setPalette(palette);
    text_->setPlainText(shownText(text));
    row->addWidget(text_, 1);

    // The platform's OK button, but where its style gives buttons icons, the icon (the icon
    // theme's, whose first lookup in a process costs as much as the rest of the box) comes once
    // the box has been painted; a transparent stand-in until then keeps the button's size.
    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QDialogButtonBox::AcceptRole);
    if (style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, buttons)) {
        QPixmap standIn(ok_->iconSize());
        standIn.fill(Qt::transparent);
        ok_->setIcon(QIcon(standIn));
        okIconDue_ = true;
    }
    ok_->setDefault(true);
    ok_->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);

    // The text area gets the width its widest line needs, up to a box of prose or what the
    // screen holds, and the height the wrapped text needs, up to what the screen holds (the
    // text then scrolls).
    const QRect area = primaryScreenArea();
    const QRect keepIn = primaryScreenAvailableArea().marginsRemoved(FrameAllowance);
    QTextDocument *document = text_->document();
    const int margins = int(std::ceil(2 * document->documentMargin())) + 2;
    const QSize chrome = column->sizeHint() - text_->sizeHint();
    const int widest = naturalWidth(text_->fontMetrics(), text_->toPlainText()) + margins;
    const int textWidth = std::clamp(widest, margins, std::max(margins, std::min(MaxTextWidth, keepIn.width() - chrome.width())));
    // Measured on a copy: the text area lays its own document out at whatever width it has now.
    const std::unique_ptr<QTextDocument> measure(document->clone());
    measure->setTextWidth(textWidth);
    const int wrappedHeight = int(std::ceil(measure->size().height()));
    const int textHeight = std::min(wrappedHeight, std::max(text_->fontMetrics().height(), keepIn.height() - chrome.height()));
    text_->setFixedSize(textWidth, textHeight);

    // The text area's new size reaches neither layout's cached hint by itself.
    row->invalidate();
    column->invalidate();
    QSize size = column->totalSizeHint();
    size.setWidth(std::min(std::max(size.width(), captionWidth(caption)), keepIn.width()));
    setFixedSize(size);
    new InitialPlacement(*this, InitialPlacement::centred(size, area, primaryScreenAvailableArea()));
}

void MessageBox::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (std::exchange(okIconDue_, false))
        QTimer::singleShot(0, this, [this] {
            ok_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, ok_->parentWidget()));
        });
}

} // namespace platform

/*
 * Builds one placed tool button per call; a non-null parent owns and deletes it, so callers keep a
 * plain pointer.
 */
#include "platform/speedbutton.h"

#include <QToolButton>

namespace platform {

QToolButton *speedButton(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(false);
    button->setGeometry(place);
    return button;
}

} // namespace platform

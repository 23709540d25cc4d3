#pragma once
// The windows' buttons: a tool button that draws its face at all times (so it reads as a button
// rather than a label), named for the tests and placed at a fixed rectangle of its parent.

#include <QRect>
#include <QString>

class QToolButton;
class QWidget;

namespace platform {

QToolButton *speedButton(QWidget *parent, const char *name, const QString &caption, QRect place);

} // namespace platform

#pragma once
// The main window's button bar: a raised panel whose buttons keep fixed offsets from the left,
// with one child docked to the right edge at a fixed width (it follows the bar on resize).

#include <QFrame>

class ButtonBar : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    void dockRight(QWidget *child, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeDocked();

    QWidget *docked_ = nullptr;
    int dockedWidth_ = 0;
};

#pragma once
// Shows a child widget (the video area) full screen and puts it back: it becomes a window of
// its own for the while, keeping its parent, so the parent's layout, signals and context menu
// stay as they were and it returns to its place in the layout. UI thread only.

class QWidget;

namespace interactive {

class FullScreen {
public:
    explicit FullScreen(QWidget &widget) : m_widget(widget) {}

    bool active() const { return m_active; }
    void enter();
    void leave();
    void toggle() { m_active ? leave() : enter(); }

private:
    QWidget &m_widget;
    bool m_active = false;
};

} // namespace interactive

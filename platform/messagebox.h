#pragma once
// The box the standard message dialog and the standard error report show: the caption, the text
// as plain text (markup is shown as typed), one OK button, modal. Text too wide for the box
// wraps, inside words too (a long path has no spaces), and the whole text stays selectable. The
// box is at least as wide as its caption needs, has no minimise or maximise button, and is
// centred on the primary screen and kept on it. UI thread only.

#include <QDialog>
#include <QString>

class QPushButton;
class QTextEdit;

namespace platform {

class MessageBox final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Message, Error };

    MessageBox(Kind kind, const QString &caption, const QString &text, QWidget *parent = nullptr);

    QTextEdit *textArea() const { return text_; }
    QPushButton *okButton() const { return ok_; }

    // The width the window manager's title bar needs for `caption`: its text in a bold title
    // font and room for the frame's buttons.
    static int captionWidth(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTextEdit *text_ = nullptr;
    QPushButton *ok_ = nullptr;
    bool okIconDue_ = false; // the OK button shows a stand-in until the first paint
};

} // namespace platform

#include "dir/dirdialog.h"

#include "dir/directorylist.h"
#include "dir/volumes.h"
#include "dir/volumeselector.h"
#include "platform/guard.h"

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

const QString FontFamily = QStringLiteral("ＭＳ Ｐゴシック");

QFont fontOfHeight(int pixels)
{
    QFont font(FontFamily);
    font.setPixelSize(pixels);
    return font;
}

QToolButton *speedButton(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    button->setGeometry(place);
    return button;
}

} // namespace

TForm2::TForm2(QString &DVDDir, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dvdDir_(DVDDir)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFont(fontOfHeight(12));
    setFixedSize(319, 334);
    setSizeGripEnabled(false);
    buildLayout();
    linkControls();
    platform::reportingGuard([this] { FormCreate(); });
}

void TForm2::buildLayout()
{
    // The dialog cannot be resized, so "docked to the top" is a fixed place.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, width(), 289);

    DriveComboBox1 = new VolumeSelector(Panel1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setFont(fontOfHeight(19));
    DriveComboBox1->setGeometry(24, 16, 273, 25);

    DirectoryListBox1 = new DirectoryList(Panel1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setFont(fontOfHeight(19));
    DirectoryListBox1->setGeometry(24, 48, 273, 225);

    SBtnSetDirectory = speedButton(this, "SBtnSetDirectory", QStringLiteral("SetDirectory"), {24, 294, 81, 32});
    SBtnCancel = speedButton(this, "SBtnCancel", QStringLiteral("Cancel"), {216, 296, 81, 32});
    DirectoryListBox1->setFocus();
}

void TForm2::linkControls()
{
    DriveComboBox1->showVolumeOf(DirectoryListBox1->directory());
    connect(DirectoryListBox1, &DirectoryList::directoryChanged, DriveComboBox1, &VolumeSelector::showVolumeOf);
    connect(DriveComboBox1, &VolumeSelector::volumePicked, this, &TForm2::volumePicked);
    for (QToolButton *button : {SBtnSetDirectory, SBtnCancel})
        connect(button, &QToolButton::clicked, this,
                [this, button] { platform::reportingGuard([&] { SBtnCancelClick(button); }); });
}

void TForm2::FormCreate()
{
    centreOnPrimaryScreen();
    if (!dvdDir_.isEmpty())
        DirectoryListBox1->setDirectory(dvdDir_);
}

void TForm2::volumePicked(const QString &rootPath)
{
    // A volume has no remembered directory of its own here: picking the one the list is on keeps
    // the list's directory, picking another goes to its root.
    const QString current = QDir::fromNativeSeparators(DirectoryListBox1->directory());
    const QString target = volumeOf(current).rootPath == rootPath ? current : rootPath;
    if (!platform::reportingGuard([&] { DirectoryListBox1->setDirectory(target); }))
        DriveComboBox1->showVolumeOf(DirectoryListBox1->directory());
}

void TForm2::SBtnCancelClick(QObject *Sender)
{
    if (Sender == SBtnSetDirectory)
        dvdDir_ = DirectoryListBox1->directory() + QDir::separator();
    close();
}

void TForm2::centreOnPrimaryScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    // Integer division truncates toward zero, as the placement rule wants.
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

bool TForm2::frameJustKnown() const
{
    return awaitingFrame_ && isVisible() && frameGeometry().size() != size();
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (frameJustKnown()) {
        awaitingFrame_ = false;
        centreOnPrimaryScreen();
    }
}

void TForm2::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // A window manager frames the window after it is shown and moves it to do so; moving it
    // again from inside that move is left to the event loop.
    if (frameJustKnown()) {
        awaitingFrame_ = false;
        QTimer::singleShot(0, this, [this] { centreOnPrimaryScreen(); });
    }
}

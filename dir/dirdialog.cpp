#include "dir/dirdialog.h"

#include "dir/directorylist.h"
#include "dir/volumes.h"
#include "dir/volumeselector.h"
#include "platform/guard.h"
#include "platform/initialplacement.h"
#include "platform/screens.h"
#include "platform/speedbutton.h"

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QToolButton>

namespace {

const QString FontFamily = QStringLiteral("ＭＳ Ｐゴシック");

QFont fontOfHeight(int pixels)
{
    QFont font(FontFamily);
    font.setPixelSize(pixels);
    return font;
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
    // The selector and the list take the panel's font as they are made: set on them afterwards,
    // the selector would lay out its drop-down list (and load the font) at once, in a dialog that
    // may never be shown.
    Panel1->setFont(fontOfHeight(19));

    DriveComboBox1 = new VolumeSelector(Panel1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(24, 16, 273, 25);

    DirectoryListBox1 = new DirectoryList(Panel1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(24, 48, 273, 225);

    SBtnSetDirectory = platform::speedButton(this, "SBtnSetDirectory", QStringLiteral("SetDirectory"), {24, 294, 81, 32});
    SBtnCancel = platform::speedButton(this, "SBtnCancel", QStringLiteral("Cancel"), {216, 296, 81, 32});
    DirectoryListBox1->setFocus();
}

void TForm2::linkControls()
{
    DriveComboBox1->showVolumeOf(DirectoryListBox1->directory());
    connect(DirectoryListBox1, &DirectoryList::directoryChanged, DriveComboBox1, &VolumeSelector::showVolumeOf);
    connect(DriveComboBox1, &VolumeSelector::volumePicked, this, &TForm2::volumePicked);
    // A volume that could not be entered: the selector goes back to the list's.
    connect(DirectoryListBox1, &DirectoryList::moveFailed, this,
            [this] { DriveComboBox1->showVolumeOf(DirectoryListBox1->directory()); });
    for (QToolButton *button : {SBtnSetDirectory, SBtnCancel})
        connect(button, &QToolButton::clicked, this,
                [this, button] { platform::reportingGuard([&] { SBtnCancelClick(button); }); });
}

void TForm2::FormCreate()
{
    // Centred by its outer size once the window manager has framed it, and kept on the screen.
    new platform::InitialPlacement(*this, platform::InitialPlacement::centred(size(), platform::primaryScreenArea(),
                                                                              platform::primaryScreenAvailableArea()));
    // A disc image or a drive chosen earlier: the list opens on the folder that holds it.
    if (!dvdDir_.isEmpty())
        DirectoryListBox1->setDirectoryOrFolderOf(dvdDir_);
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

void TForm2::closeEvent(QCloseEvent *event)
{
    DirectoryListBox1->cancelMove();
    QDialog::closeEvent(event);
}

void TForm2::done(int result)
{
    DirectoryListBox1->cancelMove();
    QDialog::done(result);
}

void TForm2::SBtnCancelClick(QObject *Sender)
{
    DirectoryListBox1->cancelMove();
    if (Sender == SBtnSetDirectory)
        dvdDir_ = DirectoryListBox1->directory() + QDir::separator();
    close();
}

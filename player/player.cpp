#include "player/player.h"

#include "dir/dirdialog.h"
#include "player/buttonbar.h"
#include "player/discfolder.h"
#include "player/navigationmenu.h"
#include "platform/dialogs.h"
#include "platform/errorreport.h"
#include "platform/guard.h"
#include "platform/initialplacement.h"
#include "platform/screens.h"
#include "platform/speedbutton.h"
#include "platform/windowplacing.h"
#include "settings/inifile.h"
#include "settings/resumestore.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFrame>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString FormSection = QStringLiteral("Form");
const QString OptionSection = QStringLiteral("Option");

QFrame *raisedPanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

TForm1::TForm1(const DvdControlFactory &makeControl, QString settingsPath, QString executableDirectory,
               QWidget *parent)
    : QWidget(parent), settingsPath_(std::move(settingsPath)),
      executableDirectory_(std::move(executableDirectory))
{
    setObjectName(QStringLiteral("Form1"));
    // A disc folder dropped anywhere on the window plays (dropEvent).
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Form1"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    resize(722, 584);
    buildLayout(makeControl);
    platform::reportingGuard([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::buildLayout(const DvdControlFactory &makeControl)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = raisedPanel(this, "Panel1");
    column->addWidget(Panel1, 1);
    auto *videoLayout = new QVBoxLayout(Panel1);
    videoLayout->setContentsMargins(0, 0, 0, 0);

    MSWebDVD1 = makeControl(Panel1);
    MSWebDVD1->setObjectName(QStringLiteral("MSWebDVD1"));
    MSWebDVD1->setGeometry(1, 1, 300, 200);

    auto *bar = new ButtonBar(this);
    Panel2 = bar;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setFixedHeight(41);
    column->addWidget(Panel2);

    SBtnPlay = platform::speedButton(Panel2, "SBtnPlay", QStringLiteral("Play"), {16, 5, 81, 32});
    SBtnStop = platform::speedButton(Panel2, "SBtnStop", QStringLiteral("Stop"), {104, 5, 81, 32});
    SBtnShowMenyu = platform::speedButton(Panel2, "SBtnShowMenyu", QStringLiteral("ShowMenu"), {200, 5, 81, 32});
    SBtnDir = platform::speedButton(Panel2, "SBtnDir", QStringLiteral("DirectorySet"), {300, 5, 81, 32});

    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::NoFrame);
    bar->dockRight(Panel3, 184);
    SBtnCkose = platform::speedButton(Panel3, "SBtnCkose", QStringLiteral("Close"), {87, 5, 81, 32});

    navigation_ = new NavigationMenu(this, *MSWebDVD1);
    PopupMenu1 = navigation_->PopupMenu1;

    MSWebDVD1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MSWebDVD1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { navigation_->popupAt(MSWebDVD1->mapToGlobal(pos)); });

    for (QToolButton *button : {SBtnPlay, SBtnStop, SBtnShowMenyu})
        connect(button, &QToolButton::clicked, this, [this, button] { SBtnPlayClick(button); });
    connect(SBtnDir, &QToolButton::clicked, this, [this] { SBtnDirClick(SBtnDir); });
    connect(SBtnCkose, &QToolButton::clicked, this, [this] { SBtnCkoseClick(SBtnCkose); });
}

void TForm1::FormCreate()
{
    IniFile settings(settingsPath_);
    const std::optional<QString> unreadable = settings.unreadableReason();
    settingsUnread_ = unreadable.has_value();
    SavedTop = settings.readInteger(FormSection, QStringLiteral("FormTop"), -1);
    SavedLeft = settings.readInteger(FormSection, QStringLiteral("FormLeft"), -1);
    const int width = settings.readInteger(FormSection, QStringLiteral("FormWidth"), 900);
    const int height = settings.readInteger(FormSection, QStringLiteral("FormHeight"), 675);

    QRect outer(SavedLeft, SavedTop, width, height);
    // A rectangle that meets no screen (a monitor unplugged since) would open out of sight.
    if ((SavedTop == -1 && SavedLeft == -1) || !platform::meetsAnyScreen(outer))
        outer.moveTopLeft(platform::centredOn(platform::primaryScreenArea(), outer.size()));
    new platform::InitialPlacement(*this, platform::InitialPlacement::fixed(outer));

    DVDDir = settings.readString(OptionSection, QStringLiteral("DVDDirectory"), executableDirectory_);
    // Where each disc was left, and the volume. A file that could not be written back at the end
    // would remember nothing: then the feature is off, with nothing said about it.
    resumeStore_.reset();
    if (!unreadable && !settings.unwritableReason())
        resumeStore_ = std::make_shared<ResumeStore>(ResumeStore::readFrom(settings));
    platform::guard([this] { MSWebDVD1->setResumeStore(resumeStore_); });
    tellControlTheChosenDisc();
    // MSWebDVD1 fills Panel1 through the panel's layout.
    static_cast<QVBoxLayout *>(Panel1->layout())->addWidget(MSWebDVD1);
    IsPlaying = false;
    if (unreadable)
        throw SettingsError(QStringLiteral("Cannot read settings file %1: %2. The window starts with the defaults "
                                           "and the file is left as it is")
                                .arg(settingsPath_, *unreadable)
                                .toStdString());
}

void TForm1::runStopSequence()
{
    if (!IsPlaying)
        return;
    MSWebDVD1->PreStopCall();
    MSWebDVD1->Stop();
    IsPlaying = false;
}

void TForm1::FormCloseQuery(bool &CanClose)
{
    dropPendingPlay();
    runStopSequence();
    CanClose = true;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    try {
        FormCloseQuery(canClose);
    } catch (const std::exception &error) {
        platform::guard([&] { platform::showErrorReport(error); });
        canClose = false;
    } catch (...) {
        canClose = false;
    }
    if (canClose) {
        closed_ = true;
        event->accept();
    }
    else
        event->ignore();
}

void TForm1::FormDestroy()
{
    dropPendingPlay();
    // A failing stop must not cost the user the settings: report it, then still write them.
    platform::reportingGuard([this] { runStopSequence(); });
    platform::reportingGuard([this] { writeSettings(); });
}

void TForm1::writeSettings()
{
    if (std::exchange(settingsWritten_, true) || settingsUnread_)
        return;
    const QRect outer = frameGeometry();
    IniFile settings(settingsPath_);
    // Where windows cannot be placed (Wayland) the position Qt reports was never the
    // window's: the stored one stays as it was read.
    const bool placed = platform::platformPlacesWindows();
    settings.writeInteger(FormSection, QStringLiteral("FormTop"), placed ? outer.top() : SavedTop);
    settings.writeInteger(FormSection, QStringLiteral("FormLeft"), placed ? outer.left() : SavedLeft);
    settings.writeInteger(FormSection, QStringLiteral("FormWidth"), outer.width());
    settings.writeInteger(FormSection, QStringLiteral("FormHeight"), outer.height());
    settings.writeString(OptionSection, QStringLiteral("DVDDirectory"), DVDDir);
    // Refused now although the file looked writable at the start: the places are lost, quietly.
    if (resumeStore_)
        platform::guard([&] { resumeStore_->writeTo(settings); });
}

void TForm1::playFolder(const QString &dvdDir)
{
    DVDDir = dvdDir;
    tellControlTheChosenDisc();
    SBtnPlayClick(SBtnPlay);
}

void TForm1::tellControlTheChosenDisc()
{
    // The default (the executable's folder) was never chosen, even once the settings hold it.
    platform::guard([this] { MSWebDVD1->setChosenDisc(DVDDir == executableDirectory_ ? QString() : DVDDir); });
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    dropPendingPlay();
    const quint64 request = dropRequest_;
    const QString path = QDir::toNativeSeparators(urls.front().toLocalFile());
    // After the drop has ended: the file manager waits for its answer while a message box is up.
    QTimer::singleShot(0, this, [this, path, request] {
        if (request == dropRequest_)
            playFolderFromOutside(path);
    });
}

void TForm1::playFolderFromOutside(const QString &path)
{
    folderCheck_.start([path] { return chooseDiscFolder(path); },
                       [this, path](const DiscFolderChoice &choice) {
                           if (choice.kind == DiscFolderChoice::Kind::Folder
                               || choice.kind == DiscFolderChoice::Kind::Image)
                               playFolder(choice.dvdDir);
                           else
                               platform::guard([&] { platform::dialogs().message(discFolderRefusal(path, choice)); });
                       });
}

void TForm1::dropPendingPlay()
{
    folderCheck_.cancel();
    ++dropRequest_;
}

void TForm1::SBtnPlayClick(QObject *Sender)
{
    if (Sender == SBtnPlay)
        platform::guard([this] { play(); });
    else if (Sender == SBtnStop)
        platform::guard([this] { stop(); });
    else if (Sender == SBtnShowMenyu)
        platform::guard([this] { showMenuAtCursor(); });
}

void TForm1::play()
{
    dropPendingPlay();
    // Once the box is up (its loop runs this), the control readies what Play will need.
    QTimer::singleShot(0, this, [this] { platform::guard([this] { MSWebDVD1->prepareToPlay(); }); });
    platform::dialogs().message(DVDDir);
    if (closed_)
        return;
    // A folder on a volume that does not answer must not hold the window: the check runs off
    // this thread, and the rest of Play follows it - at once when it answers at once.
    const QString dvdDir = DVDDir;
    folderCheck_.start([dvdDir] { return discPathKind(dvdDir); },
                       [this, dvdDir](DiscPathKind kind) { platform::guard([&] { playChecked(dvdDir, kind); }); });
}

void TForm1::playChecked(const QString &dvdDir, DiscPathKind kind)
{
    // A disc image or a drive is a whole disc: libdvdread finds its VIDEO_TS itself, so the
    // folder's name test does not apply to it.
    const bool wholeDisc = kind == DiscPathKind::Image || kind == DiscPathKind::Drive;
    if (kind != DiscPathKind::Folder && !wholeDisc) {
        platform::dialogs().beep();
        platform::dialogs().message(QStringLiteral("No Directory \r\nDVDDirectory = ") + dvdDir);
        return;
    }
    MSWebDVD1->setDVDDirectory(dvdDir);
    if (!wholeDisc && !dvdDir.contains(QStringLiteral("VIDEO_TS"), Qt::CaseSensitive)) {
        platform::dialogs().message(QStringLiteral("No VIDEO_TS \r\nDVDDirectory = ") + dvdDir);
        return;
    }
    MSWebDVD1->Play();
    QThread::msleep(200);
    MSWebDVD1->PostStartCall();
    IsPlaying = true;
}

void TForm1::stop()
{
    dropPendingPlay();
    MSWebDVD1->PreStopCall();
    MSWebDVD1->Stop();
    IsPlaying = false;
}

void TForm1::showMenuAtCursor()
{
    const QPoint cursor = QCursor::pos();
    navigation_->popupAt(QPoint(cursor.x() + 50, cursor.y() - 10));
}

void TForm1::SBtnCkoseClick(QObject *)
{
    close();
}

void TForm1::SBtnDirClick(QObject *)
{
    auto *dialog = new TForm2(DVDDir, this);
    Form2 = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QString before = DVDDir;
    dialog->exec();
    // A Play still waiting for the folder it was pressed for is not wanted for another one.
    if (DVDDir != before) {
        dropPendingPlay();
        tellControlTheChosenDisc();
    }
    // Released: destroyed once control is back in the event loop.
    dialog->deleteLater();
}

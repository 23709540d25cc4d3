#pragma once
// TForm1: the main window. Hosts the DVD control in its video area, the button bar, the
// navigation menu; owns the program's shared state (DVDDir, IsPlaying); reads the settings file
// at creation and writes it at destruction. UI thread only.

#include "dvd/dvdcontrol.h"
#include "platform/offthread/pathcall.h"
#include "player/discfolder.h"

#include <QString>
#include <QWidget>
#include <memory>

class QFrame;
class QToolButton;
class QMenu;
class NavigationMenu;
class TForm2;
class ResumeStore;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `settingsPath` is the INI file; `executableDirectory` (with its trailing separator) is the
    // default DVD directory. A factory that throws leaves the window uncreated (the error goes
    // to the caller). FormCreate runs inside the constructor, FormDestroy inside the destructor.
    TForm1(const DvdControlFactory &makeControl, QString settingsPath, QString executableDirectory,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // Shared state.
    QString DVDDir;
    bool IsPlaying = false;
    int SavedTop = -1;
    int SavedLeft = -1;

    // Child controls, by their design names.
    QFrame *Panel1 = nullptr;
    DvdControl *MSWebDVD1 = nullptr;
    QFrame *Panel2 = nullptr;
    QToolButton *SBtnPlay = nullptr;
    QToolButton *SBtnStop = nullptr;
    QToolButton *SBtnShowMenyu = nullptr;
    QToolButton *SBtnDir = nullptr;
    QFrame *Panel3 = nullptr;
    QToolButton *SBtnCkose = nullptr;
    QMenu *PopupMenu1 = nullptr;

    NavigationMenu &navigationMenu() { return *navigation_; }

    // A disc folder, image or drive handed over from outside (the command line, a path dropped on
    // the window): becomes DVDDir as DirectorySet would set it, then plays as a press of Play does.
    void playFolder(const QString &dvdDir);
    // A path handed over from outside as it was given: decided (chooseDiscFolder) off the UI
    // thread, then played as playFolder does, or its refusal shown in a message box.
    void playFolderFromOutside(const QString &path);

    // FormDestroy's settings write: the window's placement and DVDDir into the settings file.
    // Runs once: a later call (an end of the program the destructor never sees, or the destructor
    // after one) does nothing. A refused write throws SettingsError.
    void writeSettings();

    // Handlers.
    void SBtnPlayClick(QObject *Sender);
    void SBtnCkoseClick(QObject *Sender);
    void SBtnDirClick(QObject *Sender);

    // The dialog instance most recently created (the start-up one until DirectorySet is used).
    TForm2 *Form2 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildLayout(const DvdControlFactory &makeControl);
    void FormCreate();
    void FormCloseQuery(bool &CanClose);
    void FormDestroy();
    void runStopSequence();
    void play();
    void playChecked(const QString &dvdDir, DiscPathKind kind);
    // The hint in the idle video area names the disc Play would play, once one was chosen.
    void tellControlTheChosenDisc();
    // Drops a Play or a handed-over folder whose check has not answered yet.
    void dropPendingPlay();
    void stop();
    void showMenuAtCursor();

    QString settingsPath_;
    // The settings file was there but could not be read at creation: what it holds was never
    // read, so destruction must not write the defaults over it.
    bool settingsUnread_ = false;
    bool settingsWritten_ = false; // writeSettings has run, or is running
    // Where the discs played were left, and the volume: read with the settings, kept up to date
    // by the control, written with the settings. None while the settings file cannot be written.
    std::shared_ptr<ResumeStore> resumeStore_;
    QString executableDirectory_;
    NavigationMenu *navigation_ = nullptr;
    // The file-system check a Play or a handed-over folder waits for; one at a time.
    offthread::PathCall folderCheck_;
    // Bumped whenever a pending Play is dropped, so that a drop still waiting for its turn in
    // the event loop is dropped with it.
    quint64 dropRequest_ = 0;
    // The window has agreed to close: a Play whose box was still up then (a quit signal ends
    // every event loop, the box's too) goes no further.
    bool closed_ = false;
};

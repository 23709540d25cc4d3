#pragma once
// DvdControl: the program's view of the DVD playback control hosted in the main window's video
// area. Only the operations below; each may throw DvdError, which the callers catch as their
// handlers say.
//
// Numbering: titles, chapters and angles from 1; audio and subpicture streams from 0.
// Truth values are DvdBool: the program writes 0 (false) and -1 (true) and reads any non-zero
// value as true. Menu ids: 2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter.
//
// Threads: every operation is called on the user-interface thread, and OnShowMenu is always
// emitted there.

#include "dvd/error/dvderror.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class ResumeStore;

using DvdBool = std::int16_t;
constexpr DvdBool DvdTrue = -1;
constexpr DvdBool DvdFalse = 0;

class DvdControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~DvdControl() override = default;

    virtual void setDVDDirectory(const QString &directory) = 0;
    virtual void Play() = 0;
    virtual void PostStartCall() = 0;
    virtual void PreStopCall() = 0;
    virtual void Stop() = 0;

    virtual int TitleCount() = 0;
    virtual int CurrentTitle() = 0;
    virtual int CurrentChapter() = 0;
    virtual int ChapterCount(int title) = 0;
    virtual void PlayTitle(int title) = 0;
    virtual void PlayChapterInTitle(int title, int chapter) = 0;

    virtual int AudioStreamCount() = 0;
    virtual DvdBool AudioStreamEnabled(int stream) = 0;
    virtual QString AudioLanguage(int stream, DvdBool withFormat) = 0;
    virtual int CurrentAudioStream() = 0;
    virtual void setCurrentAudioStream(int stream) = 0;

    virtual int SubpictureStreamCount() = 0;
    virtual DvdBool SubpictureStreamEnabled(int stream) = 0;
    virtual QString SubpictureLanguage(int stream) = 0;
    virtual int CurrentSubpictureStream() = 0;
    virtual void setCurrentSubpictureStream(int stream) = 0;
    virtual DvdBool SubpictureOn() = 0;
    virtual void setSubpictureOn(DvdBool on) = 0;

    virtual int AngleCount() = 0;
    virtual int CurrentAngle() = 0;
    virtual void setCurrentAngle(int angle) = 0;

    virtual DvdBool OperationAllowed(int userOperation) = 0;
    virtual void ShowMenu(int menuId) = 0;
    virtual void PreRootMenuCall(int value) = 0;
    virtual int PreSelectValue() = 0;
    virtual void PreSelectCall() = 0;

    // The disc the window's Play would play (empty while none has been chosen), for what the
    // idle video area says. Touches no disc; a control that shows nothing ignores it.
    virtual void setChosenDisc(const QString &) {}
    // Play has been asked for and will follow (once its message box is answered): a control may
    // get what playing needs ready off the UI thread meanwhile. Touches no disc; never waits.
    virtual void prepareToPlay() {}
    // What is remembered of the discs played between runs (settings/resumestore.h), read and
    // written by the window with its settings; the control keeps it up to date as discs are
    // played and stopped. None: nothing is remembered. A control that plays nothing ignores it.
    virtual void setResumeStore(std::shared_ptr<ResumeStore>) {}

signals:
    // A disc menu's availability changed (or is reported afresh).
    void OnShowMenu(int menuId, DvdBool enabled);
};

// Makes the control that the main window hosts in its video area; the control's parent is given.
using DvdControlFactory = std::function<DvdControl *(QWidget *parent)>;

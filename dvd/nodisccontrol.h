/*
 * Stands in where a real control is expected: each DvdControl override shown here goes straight to
 * one private helper that throws. Counts and queries therefore give no harmless default such as 0,
 * and commands are not silently ignored, so callers have to be ready to catch DvdError.
 */
#pragma once
// A control with no disc: every operation fails with DvdError("No disc loaded"), and the video
// area is black. The program runs with it where no playback engine is available.

#include "dvd/dvdcontrol.h"

class NoDiscControl final : public DvdControl {
    Q_OBJECT
public:
    explicit NoDiscControl(QWidget *parent = nullptr);

    void setDVDDirectory(const QString &) override { fail(); }
    void Play() override { fail(); }
    void PostStartCall() override { fail(); }
    // The stop calls throw like the others, so code that shuts playback down has to expect the
    // exception here too.
    void PreStopCall() override { fail(); }
    void Stop() override { fail(); }
    int TitleCount() override { fail(); }
    int CurrentTitle() override { fail(); }
    int CurrentChapter() override { fail(); }
    int ChapterCount(int) override { fail(); }
    void PlayTitle(int) override { fail(); }
    void PlayChapterInTitle(int, int) override { fail(); }
    int AudioStreamCount() override { fail(); }
    DvdBool AudioStreamEnabled(int) override { fail(); }
    QString AudioLanguage(int, DvdBool) override { fail(); }
    int CurrentAudioStream() override { fail(); }
    void setCurrentAudioStream(int) override { fail(); }
    int SubpictureStreamCount() override { fail(); }
    DvdBool SubpictureStreamEnabled(int) override { fail(); }
    QString SubpictureLanguage(int) override { fail(); }
    int CurrentSubpictureStream() override { fail(); }
    void setCurrentSubpictureStream(int) override { fail(); }
    DvdBool SubpictureOn() override { fail(); }
    void setSubpictureOn(DvdBool) override { fail(); }
    int AngleCount() override { fail(); }
    int CurrentAngle() override { fail(); }
    void setCurrentAngle(int) override { fail(); }
    DvdBool OperationAllowed(int) override { fail(); }
    void ShowMenu(int) override { fail(); }
    void PreRootMenuCall(int) override { fail(); }
    int PreSelectValue() override { fail(); }
    void PreSelectCall() override { fail(); }

private:
    // Because it is marked noreturn and throws on its only path, the overrides with a result need
    // no return statement. If it ever came back, they would run off their end without a value,
    // which is undefined behaviour.
    [[noreturn]] static void fail() { throw DvdError("No disc loaded"); }
};

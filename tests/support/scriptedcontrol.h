/*
 * Stands in for a disc by keeping its state in public fields that a test sets up directly. Nearly
 * every override first goes through record, which may throw, and only then reads or changes a
 * field, so a failed setter leaves its field as it was. Queries are logged just like commands, so
 * a test comparing the list sees both. Playback and menu commands only log: they don't move the
 * current title or chapter, which the test must change itself.
 */
#pragma once
// A DVD control for tests: answers from the fields below, records every call in order as
// "Name" or "Name(arg, ...)", and throws DvdError for a call whose name or full text is in
// `failing` (or for every call when `failAll` is set). UI thread only.

#include "dvd/dvdcontrol.h"
#include "tests/support/qtprinters.h"

#include <QMap>
#include <QSet>
#include <QStringList>

class ScriptedControl final : public DvdControl {
    Q_OBJECT
public:
    explicit ScriptedControl(QWidget *parent = nullptr) : DvdControl(parent) {}

    QStringList calls;
    // Entries must match exactly: "PlayTitle" fails that call for any title, "PlayTitle(3)" only
    // for title 3, and "PlayChapterInTitle(2, 5)" needs the space after the comma.
    QSet<QString> failing;
    bool failAll = false;

    QString directory;
    // Independent of chapterCounts: raising it adds no chapters, so set both.
    int titleCount = 0;
    int currentTitle = 1;
    int currentChapter = 1;
    QMap<int, int> chapterCounts;  // title -> chapters
    int audioCount = 0;
    // Holds stream numbers, and is not checked against audioCount; a stream missing here reports
    // DvdFalse even when it is below the count.
    QSet<int> audioEnabled;
    QMap<int, QString> audioLanguages;
    int currentAudio = 0;
    int subpictureCount = 0;
    QSet<int> subpictureEnabled;
    QMap<int, QString> subpictureLanguages;
    int currentSubpicture = 0;
    DvdBool subpictureOn = DvdFalse;
    int angleCount = 1;
    int currentAngle = 1;
    // Empty by default, so every operation is allowed until a test adds its number.
    QSet<int> prohibitedOperations;
    int preSelectValue = 0;
    QString chosenDisc;
    // Goes up even when prepareToPlay throws, so it counts attempts rather than successes.
    int prepared = 0; // prepareToPlay calls
    std::shared_ptr<ResumeStore> resumeStore; // as the window handed it over
    // Tells a null store that was handed over from no call at all, since resumeStore is null in
    // both cases.
    bool resumeStoreGiven = false;

    void setDVDDirectory(const QString &d) override { record("DVDDirectory", {d}); directory = d; }
    void Play() override { record("Play"); }
    void PostStartCall() override { record("PostStartCall"); }
    void PreStopCall() override { record("PreStopCall"); }
    void Stop() override { record("Stop"); }
    int TitleCount() override { record("TitleCount"); return titleCount; }
    int CurrentTitle() override { record("CurrentTitle"); return currentTitle; }
    int CurrentChapter() override { record("CurrentChapter"); return currentChapter; }
    // A title without an entry gives 0 chapters, the map's default value, rather than an error.
    int ChapterCount(int t) override { record("ChapterCount", {n(t)}); return chapterCounts.value(t); }
    void PlayTitle(int t) override { record("PlayTitle", {n(t)}); }
    void PlayChapterInTitle(int t, int c) override { record("PlayChapterInTitle", {n(t), n(c)}); }
    int AudioStreamCount() override { record("AudioStreamCount"); return audioCount; }
    DvdBool AudioStreamEnabled(int s) override { record("AudioStreamEnabled", {n(s)}); return truth(audioEnabled.contains(s)); }
    QString AudioLanguage(int s, DvdBool f) override { record("AudioLanguage", {n(s), n(f)}); return audioLanguages.value(s); }
    int CurrentAudioStream() override { record("CurrentAudioStream"); return currentAudio; }
    void setCurrentAudioStream(int s) override { record("setCurrentAudioStream", {n(s)}); currentAudio = s; }
    int SubpictureStreamCount() override { record("SubpictureStreamCount"); return subpictureCount; }
    DvdBool SubpictureStreamEnabled(int s) override { record("SubpictureStreamEnabled", {n(s)}); return truth(subpictureEnabled.contains(s)); }
    QString SubpictureLanguage(int s) override { record("SubpictureLanguage", {n(s)}); return subpictureLanguages.value(s); }
    int CurrentSubpictureStream() override { record("CurrentSubpictureStream"); return currentSubpicture; }
    void setCurrentSubpictureStream(int s) override { record("setCurrentSubpictureStream", {n(s)}); currentSubpicture = s; }
    DvdBool SubpictureOn() override { record("SubpictureOn"); return subpictureOn; }
    // The flag is logged as a number, so an entry in failing must use the digits, not a word.
    void setSubpictureOn(DvdBool on) override { record("setSubpictureOn", {n(on)}); subpictureOn = on; }
    int AngleCount() override { record("AngleCount"); return angleCount; }
    int CurrentAngle() override { record("CurrentAngle"); return currentAngle; }
    void setCurrentAngle(int a) override { record("setCurrentAngle", {n(a)}); currentAngle = a; }
    DvdBool OperationAllowed(int u) override { record("OperationAllowed", {n(u)}); return truth(!prohibitedOperations.contains(u)); }
    void ShowMenu(int id) override { record("ShowMenu", {n(id)}); }
    void PreRootMenuCall(int v) override { record("PreRootMenuCall", {n(v)}); }
    int PreSelectValue() override { record("PreSelectValue"); return preSelectValue; }
    void PreSelectCall() override { record("PreSelectCall"); }
    // Not a call on the disc: kept, not recorded.
    void setChosenDisc(const QString &d) override { chosenDisc = d; }
    // Not recorded either: counted, and it fails as any call does when named in `failing`.
    void prepareToPlay() override
    {
        ++prepared;
        if (failAll || failing.contains(QStringLiteral("prepareToPlay")))
            throw DvdError("prepareToPlay failed");
    }
    void setResumeStore(std::shared_ptr<ResumeStore> store) override
    {
        // Shares ownership of the store, which lives at least as long as this control holds it.
        resumeStore = std::move(store);
        resumeStoreGiven = true;
    }

    // The calls recorded since the last clear, then clears them.
    QStringList takeCalls();

private:
    // Plain decimal text, which keeps logged arguments predictable: 12 becomes "12".
    static QString n(int value) { return QString::number(value); }
    static DvdBool truth(bool b) { return b ? DvdTrue : DvdFalse; }
    // Call it first in an override, before touching any field, because it throws DvdError for a
    // scripted failure.
    void record(const char *name, const QStringList &args = {});
};

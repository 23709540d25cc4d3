#pragma once
// DiscOperations: the contract's questions about the loaded disc and what plays now (titles,
// chapters, streams, angles, the user operations the disc allows), answered from the session's
// snapshot, and its commands to the disc's navigation (which never wait for a read). A refusal
// that needs no disc (a range, the user-operation mask, a stream the program chain lacks) is
// made here at once, with the words DvdError carries to the caller.
//
// Domains: before a disc is loaded each fails with "No disc loaded"; after Stop the disc's fixed
// facts (titleCount, chapterCount) still answer and everything about the current position fails
// with "Playback is stopped"; in a menu and in first play, currentTitle and currentChapter
// answer 0 (no title) and the stream operations describe the menu's own single stream.
//
// Threads: UI thread only.

#include "dvd/dvdsession.h"

#include <QString>

class DiscOperations {
public:
    explicit DiscOperations(DvdSession &session) : m_session(session) {}

    int titleCount() const;
    int chapterCount(int title) const;
    int currentTitle() const;
    int currentChapter() const;
    void playTitle(int title);
    void playChapterInTitle(int title, int chapter);

    int audioStreamCount() const;
    bool audioStreamEnabled(int stream) const;
    QString audioLanguage(int stream, bool withFormat) const;
    int currentAudioStream() const;
    void setCurrentAudioStream(int stream);

    int subpictureStreamCount() const;
    bool subpictureStreamEnabled(int stream) const;
    QString subpictureLanguage(int stream) const;
    int currentSubpictureStream() const;
    void setCurrentSubpictureStream(int stream);
    bool subpictureOn() const;
    void setSubpictureOn(bool on);

    int angleCount() const;
    int currentAngle() const;
    void setCurrentAngle(int angle);

    bool operationAllowed(int userOperation) const;
    // Calls the menu; a menu called from a pause plays.
    void showMenu(int menuId);

private:
    const engine::StreamTable &streams(const engine::NavSnapshot &state) const;
    engine::Navigation &navigation() const;

    DvdSession &m_session;
};

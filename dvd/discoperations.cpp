/*
 * Answers questions about the loaded disc and the current position, and sends playback commands to
 * the navigation. Most methods start by taking a snapshot from the session, which throws when
 * nothing plays, and work from that copy. Commands check their arguments or the domain first, then
 * what the disc forbids, and call the navigation last, so a refused command leaves playback as it
 * was. Stream methods find their table through streams(), which goes by the snapshot's domain, and
 * treat menus apart from titles.
 */
#include "dvd/discoperations.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/languagenames.h"
#include "dvd/engine/streamdescription.h"
#include "dvd/disc/streamcommand.h"
#include "dvd/disc/useroperations.h"

using namespace engine;

namespace {

// Leaves the calling method at once, so code after a failed range check may rely on the value
// being in range.
[[noreturn]] void fail(const char *text) { throw DvdError(text); }

// The dvd::refuse functions return a reason or nothing; this turns a reason into the exception the
// caller sees.
void refuseIf(const std::optional<std::string> &reason)
{
    if (reason)
        throw DvdError(*reason);
}

} // namespace

// Uses the engine pointer without testing it, so the commands here call requirePlaying() before
// they come to this.
Navigation &DiscOperations::navigation() const { return m_session.engine()->navigation(); }

const StreamTable &DiscOperations::streams(const NavSnapshot &state) const
{
    // Handed out by reference, so the empty table has to outlive the call; hence static.
    static const StreamTable none;
    const DiscInfo &disc = m_session.requireDisc();
    // Title sets count from 1 and the vectors from 0, so set 3 reads index 2. A titleSet of 0 is
    // lifted to 1, because 0 - 1 cast to size_t would be a huge index.
    const std::size_t set = std::size_t(std::max(state.titleSet, 1) - 1);
    switch (state.domain) {
    case NavDomain::Title:
        // A set past the end of the vector yields the empty table, which the callers see as a
        // place without streams.
        return set < disc.titleSets.size() ? disc.titleSets[set] : none;
    case NavDomain::VtsMenu:
        return set < disc.titleSetMenus.size() ? disc.titleSetMenus[set] : none;
    case NavDomain::VmgMenu:
    case NavDomain::FirstPlay:
        return disc.vmgMenu;
    default:
        return none;
    }
}

int DiscOperations::titleCount() const { return int(m_session.requireDisc().titles.size()); }

int DiscOperations::chapterCount(int title) const
{
    const DiscInfo &disc = m_session.requireDisc();
    if (title < 1 || title > int(disc.titles.size()))
        fail("No such title");
    return disc.titles[std::size_t(title - 1)].chapters;
}

// In a menu or first play no title plays: 0, so that the popup still lists every title (none
// checked) and, chapterCount(0) failing, no chapters.
int DiscOperations::currentTitle() const
{
    const NavSnapshot state = m_session.requirePlaying();
    return state.domain == NavDomain::Title ? state.title : 0;
}

int DiscOperations::currentChapter() const
{
    const NavSnapshot state = m_session.requirePlaying();
    return state.domain == NavDomain::Title ? state.chapter : 0;
}

void DiscOperations::playTitle(int title)
{
    const NavSnapshot state = m_session.requirePlaying();
    if (title < 1 || title > int(m_session.requireDisc().titles.size()))
        fail("No such title");
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::UserOperation::TitlePlay));
    // Comes after the refusal, so a prohibited title leaves the current speed alone.
    m_session.backToNormalSpeed();
    navigation().playTitle(title);
}

void DiscOperations::playChapterInTitle(int title, int chapter)
{
    const NavSnapshot state = m_session.requirePlaying();
    const DiscInfo &disc = m_session.requireDisc();
    if (title < 1 || title > int(disc.titles.size()))
        fail("No such title");
    if (chapter < 1 || chapter > disc.titles[std::size_t(title - 1)].chapters)
        fail("No such chapter");
    // The domain counts as well as the number: while title 2 plays, a chapter of title 2 needs
    // TimeOrChapterSearch, but from a menu the same call needs ChapterSearchOrPlay.
    const bool sameTitle = state.domain == NavDomain::Title && state.title == title;
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::chapterPlayOperation(sameTitle)));
    m_session.backToNormalSpeed();
    navigation().playChapter(title, chapter);
}

int DiscOperations::audioStreamCount() const
{
    const NavSnapshot state = m_session.requirePlaying();
    return int(streams(state).audio.size());
}

bool DiscOperations::audioStreamEnabled(int stream) const
{
    const NavSnapshot state = m_session.requirePlaying();
    // There are three outcomes: with two streams in the table, 8 throws, 5 answers false, and 0 or
    // 1 goes on to the checks below.
    if (stream < 0 || stream > 7)
        fail("No such audio stream");
    if (stream >= int(streams(state).audio.size()))
        return false;
    // The physical stream mapping is consulted for titles alone; in a menu, a stream in the table
    // counts as enabled.
    if (state.domain != NavDomain::Title)
        return true;
    // A negative entry means the program chain has no physical stream behind this logical number.
    return state.audioPhysical[std::size_t(stream)] >= 0;
}

QString DiscOperations::audioLanguage(int stream, bool withFormat) const
{
    const NavSnapshot state = m_session.requirePlaying();
    const StreamTable &table = streams(state);
    // Stricter than audioStreamEnabled(): a number past the table throws here, since there is no
    // entry to describe.
    if (stream < 0 || stream >= int(table.audio.size()))
        fail("No such audio stream");
    return describeAudio(table.audio[std::size_t(stream)], withFormat);
}

int DiscOperations::currentAudioStream() const
{
    const NavSnapshot state = m_session.requirePlaying();
    // Throws instead of answering 0, because 0 is a real stream number.
    if (streams(state).audio.empty())
        fail("No audio stream here");
    return state.domain == NavDomain::Title ? state.audioStream : 0;
}

void DiscOperations::setCurrentAudioStream(int stream)
{
    const NavSnapshot state = m_session.requirePlaying();
    if (stream < 0 || stream >= int(streams(state).audio.size()))
        fail("No such audio stream");
    // Returns quietly and before the disc's restrictions are looked at, so choosing a valid stream
    // in a menu is no error.
    if (state.domain != NavDomain::Title)
        return; // a menu has its one stream
    refuseIf(dvd::refuseAudioChange(stream, int(streams(state).audio.size()), dvd::availabilityMask(state.audioPhysical),
                                    state.restrictions));
    // The arguments are audio, subpicture, display and angle, in that order. The four setters in
    // this class each fill one slot and pass -1 or nullopt for the rest.
    navigation().setStreams(stream, -1, std::nullopt, -1);
}

int DiscOperations::subpictureStreamCount() const
{
    const NavSnapshot state = m_session.requirePlaying();
    return int(streams(state).subpictures.size());
}

bool DiscOperations::subpictureStreamEnabled(int stream) const
{
    const NavSnapshot state = m_session.requirePlaying();
    // Same scheme as for audio with a wider range: a number up to 31 but past the table answers
    // false, and 32 throws.
    if (stream < 0 || stream > 31)
        fail("No such subpicture stream");
    if (stream >= int(streams(state).subpictures.size()))
        return false;
    if (state.domain != NavDomain::Title)
        return true;
    return state.subpicturePhysical[std::size_t(stream)] >= 0;
}

QString DiscOperations::subpictureLanguage(int stream) const
{
    const NavSnapshot state = m_session.requirePlaying();
    const StreamTable &table = streams(state);
    if (stream < 0 || stream >= int(table.subpictures.size()))
        fail("No such subpicture stream");
    return languageName(table.subpictures[std::size_t(stream)].languageCode);
}

int DiscOperations::currentSubpictureStream() const
{
    const NavSnapshot state = m_session.requirePlaying();
    if (streams(state).subpictures.empty())
        fail("No subpicture stream here");
    return state.domain == NavDomain::Title ? state.subpictureStream : 0;
}

void DiscOperations::setCurrentSubpictureStream(int stream)
{
    const NavSnapshot state = m_session.requirePlaying();
    if (stream < 0 || stream >= int(streams(state).subpictures.size()))
        fail("No such subpicture stream");
    if (state.domain != NavDomain::Title)
        return; // a menu's subpictures are its buttons
    refuseIf(dvd::refuseSubpictureChange(stream, int(streams(state).subpictures.size()), dvd::availabilityMask(state.subpicturePhysical),
                                         state.restrictions));
    navigation().setStreams(-1, stream, std::nullopt, -1);
}

bool DiscOperations::subpictureOn() const
{
    const NavSnapshot state = m_session.requirePlaying();
    // False outside a title whatever the snapshot's flag says; setSubpictureOn() throws there
    // instead.
    return state.domain == NavDomain::Title && state.subpictureOn;
}

void DiscOperations::setSubpictureOn(bool on)
{
    const NavSnapshot state = m_session.requirePlaying();
    if (state.domain != NavDomain::Title)
        fail("Not playing a title");
    // Turning the display on or off is a subpicture change for the disc.
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::UserOperation::SubpictureStreamChange));
    navigation().setStreams(-1, -1, on, -1);
}

int DiscOperations::angleCount() const { return m_session.requirePlaying().angleCount; }

int DiscOperations::currentAngle() const { return m_session.requirePlaying().angle; }

void DiscOperations::setCurrentAngle(int angle)
{
    const NavSnapshot state = m_session.requirePlaying();
    // Angles count from 1, so an angleCount of 3 admits 1, 2 and 3. A wrong number is reported as
    // such even when the disc also forbids angle changes.
    if (angle < 1 || angle > state.angleCount)
        fail("No such angle");
    refuseIf(dvd::refuseAngleChange(angle, state.angleCount, state.restrictions));
    navigation().setStreams(-1, -1, std::nullopt, angle);
}

bool DiscOperations::operationAllowed(int userOperation) const
{
    const NavSnapshot state = m_session.requirePlaying();
    // The range test is needed because prohibited() answers false for unknown numbers: without it,
    // 30 would come out as allowed.
    return dvd::isUserOperation(userOperation) && !dvd::prohibited(state.restrictions, userOperation);
}

void DiscOperations::showMenu(int menuId)
{
    const NavSnapshot state = m_session.requirePlaying();
    if (menuId < dvd::kFirstMenuId || menuId > dvd::kLastMenuId)
        fail("No such menu");
    refuseIf(m_session.refuseMenu(state, menuId));
    // Kept below both checks, so a refused menu call changes neither the speed nor the pause.
    m_session.backToNormalSpeed();
    navigation().callMenu(menuId);
    // A menu is there to be used: one called from a pause plays.
    m_session.setPaused(false);
}

#pragma once
// NavReader: the libdvdnav handle and the thread that pumps blocks and events from it.
//
// The reader thread runs the disc's virtual machine from first play: it fetches one block
// (under m_navMutex), handles the event that comes with it - stills timed and infinite, waits,
// cell/title/stream changes, channel hops, stop - updates the state, publishes a snapshot, and
// then (lock released) hands data blocks to the NavOutput, which may block on full queues.
//
// Nothing on the UI thread ever waits for the disc. A block read may take as long as the drive
// likes (a scratched sector, a stuck volume), so the UI never blocks on m_navMutex: a command
// runs on the spot only when the handle is free (try-lock) and cannot read the disc itself
// (stream choices, button selection); otherwise, and always for jumps (which may load a title
// set's IFO), it is queued and the reader runs it before its next read. A jump flushes the
// output at once from the UI thread, so the old picture and sound stop and a reader waiting on a
// full queue comes back to the queue. Checks that need no disc (ranges, the user-operation mask)
// are the caller's, from a snapshot, so refusals still come at once; a queued command that
// libdvdnav then refuses is logged. UI queries read the published snapshot (m_snapshotMutex).
//
// Stop never waits for a read either: it closes the output gate (after it returns the reader
// makes no NavOutput call, so the owner may go) and, unless the thread has already ended, hands
// it to LingeringThreads, which joins it when it does. The thread keeps this object alive (shared
// ownership) until its read returns, then releases the handle on its own.
//
// Timelines: every block carries a serial. A user jump starts a new serial and flushes the
// output of everything older; a break the disc makes itself (channel hop, end of a still)
// starts a new serial without dropping what is queued. Within a serial, timestamps are made
// continuous: when a VOBU's start PTM is not the previous VOBU's end PTM, the difference is
// added to an offset applied to every later timestamp.
//
// Fields: m_nav, m_state, m_serial, m_offset, m_previousEnd, m_positionChanged, m_pending*,
// m_inStill, m_damageReach, m_readingCarefully, m_readAgainUntil, m_damageSeek, m_gapPending, m_damageSkips,
// m_nav*, m_vobuMaps, m_titleTimes, m_version, m_vobuTimeRead, m_selectionsToCount, m_blocks, m_audioPlan and
// m_programChain, m_pciPlace, m_unreadJump and the scan's m_scan* (but m_scanRequest) are guarded by m_navMutex; m_queue, m_commands,
// m_started, m_stopping, m_finished and m_scanRequest by m_commandMutex
// (m_wake signals them); m_outputClosed by m_outputGate (shared while an output call runs);
// m_history by m_snapshotMutex. m_serialCounter is
// atomic: the UI takes a serial for a jump's flush.

#include "dvd/engine/clock.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/dvdreadptr.h"
#include "dvd/engine/audioformat.h"
#include "dvd/engine/mediatime.h"
#include "dvd/engine/playerregisters.h"
#include "dvd/engine/navhistory.h"
#include "dvd/engine/navsnapshot.h"
#include "dvd/engine/readfailure.h"

#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <thread>

extern "C" {
#include <dvdnav/dvdnav.h>
#include <dvdread/nav_types.h>
}

namespace engine {

// dvdnav_get_next_block, returning libdvdnav's cache block also when the read fails.
dvdnav_status_t readNextBlock(dvdnav_t *nav, std::uint8_t *buffer, int *event, int *length);

// What the reader delivers. All calls on the reader thread unless said otherwise.
class NavOutput {
public:
    struct Block {
        std::span<const std::uint8_t> data;
        int serial = 0;
        Ticks90k offset{0};
        std::int64_t stamp = 0;
        std::uint64_t number = 0; // blocks are numbered as read, from 1
        AudioPlan audio;          // the streams where it was read
        bool scan = false;        // read by a scan: only its key picture is wanted, no sound
    };
    virtual ~NavOutput() = default;
    virtual void onOpened(const DiscInfo &disc) = 0; // the folder is checked, navigation ready
    virtual void onBlock(const Block &block) = 0; // lock released; may block
    virtual void onFlush(int serial) = 0;         // also from the UI thread, when it queues a jump
    // The user chose `plan.chosen`; blocks numbered `fromBlock` on carry it. Also from the UI
    // thread (a stream change run at once).
    virtual void onAudioChoice(const AudioPlan &plan, std::uint64_t fromBlock) = 0;
    virtual void onStill(int serial) = 0;         // lock released: show the still's picture
    // Data is missing before the next block (an unreadable area was skipped): the video
    // decoder drops what it holds of the broken stream. Lock released.
    virtual void onGap(int serial) = 0;
    // Until what is queued has played out (true), `timeout` has passed, or the viewer paused or
    // resumed meanwhile (false: the caller looks again). Lock released.
    virtual bool waitIdle(std::chrono::milliseconds timeout) = 0;
    virtual void onStateChanged() = 0;            // after a snapshot is published
    // Every publication of the state, as it is made (under the reader's snapshot lock: must not
    // block). Also from the UI thread.
    virtual void onPublished(const NavPublication &) {}
    virtual void onStopped(const QString &error) = 0; // the disc ended (empty) or failed
    // The viewer has paused: what is queued does not play out meanwhile. Any thread.
    virtual bool holding() const { return false; }
    // While holding: until the viewer resumes or the playback clock changes otherwise (a jump,
    // a new speed), or `timeout` has passed; true when no longer holding. Lock released.
    virtual bool waitWhileHolding(std::chrono::milliseconds) { return !holding(); }
};

// What the reader has just handled, for tests that give a command at a chosen moment: the
// libdvdnav event, the state published with it, and whether libdvdnav's machine is already
// somewhere else (between the read that runs a cell's post commands and the one that tells of
// the new place).
struct NavEventSeen {
    int event = 0;
    NavSnapshot state;
    bool machineMoved = false;
};
using NavEventHook = std::function<void(const NavEventSeen &)>;

// A place in a title to come back to.
struct NavPosition {
    int title = 0;
    int chapter = 1;
    std::uint32_t sector = 0;
    int audio = -1;      // logical; -1 leaves it
    int subpicture = -1; // logical; -1 leaves it
    bool subpictureOn = false;
    int angle = -1;
    std::optional<Ticks90k> time; // instead of the sector: a time in the title
};

// A scan: only the first picture of VOBUs further and further along (or back) in the title, so
// that the time shown moves at `rate` times the normal speed. Rate 0: no scan.
struct ScanRequest {
    double rate = 0;
    bool backward = false;

    bool active() const { return rate > 0; }
    friend bool operator==(const ScanRequest &, const ScanRequest &) = default;
};

// What the engine and the UI ask of the disc's navigation: NavReader on a thread of this process,
// or ReaderProcess, which runs NavReader in a process of its own. See NavReader for each call.
class Navigation {
public:
    virtual ~Navigation() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual NavSnapshot snapshot() const = 0;
    // With the picture's `pts` (on the blocks' timeline) the title time is the picture's own,
    // its VOBU's time plus how far into the VOBU it lies; without, the VOBU's.
    virtual NavSnapshot snapshotAt(std::int64_t stamp, std::optional<Ticks90k> pts = std::nullopt) const = 0;
    virtual std::atomic<int> &aspect() = 0;
    virtual void playTitle(int title) = 0;
    virtual void playChapter(int title, int chapter) = 0;
    virtual void callMenu(int menuId) = 0;
    virtual void seekTime(int title, Ticks90k time) = 0;
    virtual void setStreams(int audio, int subpicture, std::optional<bool> subpictureOn, int angle) = 0;
    virtual void resumeAt(const NavPosition &position) = 0;
    virtual void scan(ScanRequest request, std::optional<std::uint32_t> fromSector) = 0;
    virtual void selectButton(int button) = 0;
    virtual void activateButton(int button) = 0;
};

// Always owned by a shared_ptr: the reader thread shares it (see above).
class NavReader final : public Navigation, public std::enable_shared_from_this<NavReader> {
public:
    // Touches nothing on the disc: the reader thread opens `directory` (the IFO facts, then
    // libdvdnav, whose messages go to the dvd.nav log) and reports onOpened, or onStopped with
    // the reason it cannot be played.
    // `player`: what the reader tells the disc about the player (its region, languages...),
    // resolved against the disc's own region mask as it opens. `serials`, when given, is where
    // timeline serials are taken from (shared with whoever flushes the output for a jump), else
    // a counter of its own.
    // `now`: the time the reader measures its own waits by (the clock's time source; tests move
    // it on); none: steady_clock.
    NavReader(const QString &directory, NavOutput &output, PlayerSettings player = {},
              QLocale locale = QLocale::system(), std::atomic<int> *serials = nullptr, Clock::TimeSource now = {});
    ~NavReader() override;

    // Where the disc's facts say which IFO they are reading as the disc opens (DiscInfo::load),
    // for whoever outlives a crash in it. Before start().
    void reportIfoBeingRead(std::atomic<int> *ifoBeingRead) { m_ifoBeingRead = ifoBeingRead; }
    // Tests only, before start(): called on the reader thread after each event is published,
    // with no lock held, before the still it starts is held and before the next command runs or
    // block is read: a command given there runs first thing after it.
    void setEventHook(NavEventHook hook) { m_eventHook = std::move(hook); }

    void start() override;
    // Wakes every wait; returns at once whatever the reader is doing, and no NavOutput call
    // follows. Queued commands are dropped.
    void stop() override;

    // The newest state, as far as the reader has read (it runs ahead of what is shown).
    NavSnapshot snapshot() const override;
    // The state when the block of `stamp` was read - what goes with the picture on screen -
    // with the stream choices (VM registers, changed at once) taken from the newest state.
    NavSnapshot snapshotAt(std::int64_t stamp, std::optional<Ticks90k> pts = std::nullopt) const override;
    std::atomic<int> &aspect() override { return m_aspect; }

    // Commands, UI thread; none waits for the disc. Jumps are queued for the reader; the others
    // run at once when the reader is not reading, else they are queued. A command run at once
    // throws DvdError with libdvdnav's text when it fails; a queued one is logged.
    void playTitle(int title) override;
    void playChapter(int title, int chapter) override;
    void callMenu(int menuId) override;
    // Plays `title` from `time` (libdvdnav's time search, to the VOBU there); the caller keeps
    // `time` inside the title. When the reader has already read past the title's end, the
    // title is played again and searched as it starts.
    void seekTime(int title, Ticks90k time) override;
    // SetSTN through the VM (libdvdnav 6.1.1 has no stream setter); -1 leaves a field.
    void setStreams(int audio, int subpicture, std::optional<bool> subpictureOn, int angle) override;
    // Plays `position`'s title and chapter, then seeks to its sector and restores its streams
    // when the title has started. A title that cannot be played leaves the disc where it is.
    void resumeAt(const NavPosition &position) override;
    // Scanning (navscan.cpp). With `fromSector` (a scan starts or turns) what is queued goes and
    // the scan starts from that VOBU of the title (the one on screen); without, the scan under
    // way changes its speed, or ends and the title plays on from the VOBU it has reached. At the
    // title's start a backward scan ends by itself (NavSnapshot::scanStops counts it) and the
    // title plays on from there. Outside a title nothing happens.
    void scan(ScanRequest request, std::optional<std::uint32_t> fromSector) override;
    // Menu buttons, numbered from 1, of the navigation packet last read; the caller has decided
    // from a snapshot that the disc shows them. Nothing happens when the packet has no such
    // button. A selection shows in snapshot() at once, before it has run, and is published
    // when it has (during a still no highlight event comes). Activating button 0 in a still
    // that shows no buttons ends the still.
    void selectButton(int button) override;
    void activateButton(int button) override;

private:
    enum class Next { Continue, Data, Still, Wait, Stop, ReadAgain };

    void run();
    void open();
    // Past an unreadable area (unreadablearea.cpp): true with the first block read beyond it.
    bool readPastDamage(std::uint8_t *buffer, int &event, int &length);
    // nullopt: no VOBU map fits the place; false: nothing ahead in the program chain reads.
    std::optional<bool> skipToReadableVobu(std::uint32_t failed, std::uint32_t pgcLength, std::uint8_t *buffer, int &event, int &length);
    bool stepPastDamage(std::uint32_t failed, std::uint32_t pgcLength, std::uint8_t *buffer, int &event, int &length);
    // True for a block of a VOBU read again after a failed read-ahead that was delivered before,
    // and for the channel hop of our own seeks past damage (the timeline goes on).
    bool readAgain(int event);
    void seekedPastDamage(std::uint32_t target);
    const VobuStarts *vobuStarts() const;
    QString unreadableMessage() const;
    bool stopRequested();
    Next handleEvent(int event, const std::uint8_t *buffer, QString &error, int &stillLength);
    void readCell();
    // Whether libdvdnav's machine is in a title now (`title`, or any with 0). m_state follows
    // the events, and between the call that runs a cell's post commands and the one that tells
    // of the domain change a queued command sees the old title there.
    bool machineInTitle(int title = 0) const;
    // Where libdvdnav's machine is: domain, title (or 0), menu (or 0), program chain number. It
    // differs from what the events have told between a cell's post commands and the events of
    // the new place.
    std::array<int, 4> machinePlace() const;
    void readNav();
    void updateAudio();
    void updateSubpicture();
    void applyPendingResume();
    void newTimeline(bool flush);
    void publish(bool newVersion = false);
    void holdStill(int length);
    void ensureRunning();
    void leaveStill();
    void playOut(std::uint64_t commands); // reader thread, no lock held
    ReadPlace readPlace() const;
    template <class Action>
    void jump(const char *what, Action action);
    void resumeHere(const NavPosition &position); // reader thread
    enum class Flush { No, Yes }; // Yes: a user jump, what is queued goes at once
    void enqueue(Flush flush, std::function<void()> command);
    enum class WakesStill { No, Yes };
    template <class Command>
    void runOrQueue(WakesStill wakes, Command command);
    void runQueued();
    void noteCommand();
    template <class Call>
    void toOutput(Call call);
    bool waitIdle(std::chrono::milliseconds timeout); // the whole timeout, pauses or not
    bool hasButton(int button) const;
    bool runSetStn(int audio, int subpicture, std::optional<bool> subpictureOn, int angle);
    // Scanning (navscan.cpp), reader thread.
    ScanRequest scanRequest();
    void noteScanVobu(const dsi_t &dsi); // m_navMutex
    bool scanBlock();                    // m_navMutex: true once the VOBU's first picture is in
    void waitForScanPicture();           // no lock held
    void stepScan(int serial);           // no lock held
    std::optional<std::uint32_t> scanTarget() const;
    [[noreturn]] void fail(const char *what);

    const QString m_directory;
    const PlayerSettings m_playerSettings;
    const QLocale m_locale;
    const Clock::TimeSource m_now;
    PlayerRegisters m_registers; // reader thread, once open() has resolved them
    QString m_readFailure; // libdvdnav's words for the read that failed first (reader thread)
    NavOutput &m_output;
    std::shared_mutex m_outputGate;
    bool m_outputClosed = false;
    mutable std::mutex m_navMutex;
    DvdnavPtr m_nav;
    NavSnapshot m_state;
    std::atomic<int> m_ownSerials{1};
    std::atomic<int> *m_ifoBeingRead = nullptr;
    std::atomic<int> &m_serialCounter;
    int m_serial = 1;
    Ticks90k m_offset{0};
    std::optional<std::uint32_t> m_previousEnd;
    bool m_positionChanged = false;
    bool m_inStill = false;
    std::uint32_t m_damageReach = 0; // furthest sector an unreadable area was skipped to
    bool m_readingCarefully = false; // read-ahead off since a read failed
    // A read-ahead failed at this sector: the VOBU is being read again block by block, and what
    // comes before it was delivered already.
    std::optional<std::uint32_t> m_readAgainUntil;
    bool m_damageSeek = false; // the next cell change is our own seek, not the next cell
    bool m_gapPending = false; // an unreadable area was skipped: the output is told before the next block
    int m_damageSkips = 0;     // VOBUs skipped since the last one that read
    // The last NAV pack: its sector in the program chain and on the VOBs (its DSI), which relate
    // libdvdnav's positions to the VOBU address map. Valid for m_navChain's program chain.
    std::uint32_t m_navSector = 0;
    std::uint32_t m_navLbn = 0;
    std::optional<std::array<int, 5>> m_navChain;
    VobuMaps m_vobuMaps; // from DiscInfo, read with the IFOs
    std::vector<TitleTimes> m_titleTimes; // title n at [n - 1], from DiscInfo

    std::mutex m_commandMutex;
    std::condition_variable m_wake; // with m_commandMutex: commands, start, stop, end
    std::deque<std::function<void()>> m_queue;
    std::uint64_t m_commands = 0;
    bool m_started = false;
    bool m_stopping = false;
    bool m_finished = false;
    std::optional<NavPosition> m_pendingResume;
    int m_pendingCells = 0;
    std::atomic<int> m_aspect{0};

    int m_version = 1;
    std::uint64_t m_blocks = 0;
    AudioPlan m_audioPlan;
    std::array<int, 5> m_programChain{}; // domain, title set, title, menu, PGC number

    mutable std::mutex m_snapshotMutex;
    NavHistory m_history;
    bool m_vobuTimeRead = false; // m_navMutex: a NAV packet gave a new time to keep
    int m_selectionsToCount = 0; // m_navMutex: button selections run, for the next publication

    // Scanning: what the UI asked (m_commandMutex), and what the reader does (m_navMutex): the
    // VOBU being shown, how many of its blocks after the NAV pack hold its first picture, its
    // search pointers, and the title time and moment of the picture shown last (the pace).
    ScanRequest m_scanRequest;
    ScanRequest m_scan;
    int m_scanBlocksLeft = -1; // -1: not cutting this VOBU short
    bool m_scanWait = false;   // the NAV pack just read waits for its moment
    std::uint32_t m_scanSector = 0;
    std::uint32_t m_scanVobuEnd = 0;
    vobu_sri_t m_scanPointers{};
    std::optional<Ticks90k> m_scanShownTime;
    std::chrono::steady_clock::time_point m_scanShownAt{};
    std::chrono::steady_clock::time_point m_scanDue{};

    // m_navMutex: the command that jumped (run again as it is) while the disc's Exit command had
    // already stopped the machine and its stop had not been read yet; cleared by the next event.
    std::function<void()> m_unreadJump;
    NavEventHook m_eventHook; // set before start, called on the reader thread
    std::array<int, 4> m_pciPlace{}; // m_navMutex: machinePlace() when m_state.pci was read

    std::thread m_thread;
};

template <class Call>
void NavReader::toOutput(Call call)
{
    std::shared_lock gate(m_outputGate);
    if (!m_outputClosed)
        call(m_output);
}

} // namespace engine

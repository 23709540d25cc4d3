#pragma once
// ReaderProcess: the disc's navigation in a process of its own (the reader program,
// `cordalune-reader`, installed beside the player), so that no disc can take the player down.
// libdvdread and libdvdnav have faults a damaged or odd disc reaches (a double free as a cut
// VIDEO_TS.IFO fails to open, null reads and an assertion on odd VTS IFO bytes, a crash closing a
// disc that has vanished); no check in front of them can be complete. Everything that calls them
// (DiscInfo with its menu tables and encryption check, NavReader) runs in the reader process;
// the player gets plain values: the disc's facts, the demultiplexer's blocks, the published
// navigation states. Started per Play, ended (SIGKILL) at Stop: Stop never waits for the drive,
// and a read stuck in the kernel holds only the reader process.
//
// The player side keeps what the UI asks at once: the published state and its recent versions
// (NavHistory, fed from the reader's publications), the stream choices sent and not yet run, the
// picture's aspect. A jump flushes the output here, on the UI thread, before the command goes,
// with a serial from the counter the two processes share, so the old picture stops at once and
// the reader's next timeline is newer than the flush.
//
// When the reader process ends without having said why (it crashed), playback stops with "The
// disc's navigation data is damaged (FILE); playback stopped", naming the IFO the evidence
// points at (discdamage.h).
//
// Threads: commands and queries on the UI thread; one receiving thread per playback
// ("reader-channel") makes every NavOutput call, answers the reader's questions and reaps the
// process. It shares this object (shared ownership) and, inside a NavOutput call or a check of
// the disc when stop() comes, goes to LingeringThreads. m_historyMutex guards m_history;
// m_outputGate (shared while an output call runs) m_outputClosed; m_stateMutex m_opened, m_said
// and m_pid; m_flushMutex m_flushed.

#include "dvd/engine/navreader.h"
#include "dvd/engine/readerchannel.h"
#include "dvd/engine/readerprogram.h"
#include "dvd/engine/readershared.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sys/types.h>
#include <thread>

namespace engine {


class ReaderProcess final : public Navigation, public std::enable_shared_from_this<ReaderProcess> {
public:
    ReaderProcess(const QString &directory, NavOutput &output, const QString &program,
                  PlayerSettings player = {}, QLocale locale = QLocale::system());
    ~ReaderProcess() override;

    void start() override;
    void stop() override;

    NavSnapshot snapshot() const override;
    NavSnapshot snapshotAt(std::int64_t stamp, std::optional<Ticks90k> pts = std::nullopt) const override;
    std::atomic<int> &aspect() override { return m_aspect; }

    void playTitle(int title) override;
    void playChapter(int title, int chapter) override;
    void callMenu(int menuId) override;
    void seekTime(int title, Ticks90k time) override;
    void scan(ScanRequest request, std::optional<std::uint32_t> fromSector) override;
    void setStreams(int audio, int subpicture, std::optional<bool> subpictureOn, int angle) override;
    void resumeAt(const NavPosition &position) override;
    void selectButton(int button) override;
    void activateButton(int button) override;

private:
    bool launch(QString &why);
    void receive(); // the channel thread
    void handle(const ReaderPacket &packet);
    void ended();   // the reader process's end, reaped
    void jump(ReaderCommand command);
    bool send(const ReaderCommand &command);
    void flushOutput(int serial); // newer serials only, whichever thread comes first
    template <class Call>
    void toOutput(Call call);

    const QString m_directory;
    const QString m_program;
    const PlayerSettings m_player; // what the reader tells the disc about the player
    const QLocale m_locale;
    NavOutput &m_output;
    std::shared_mutex m_outputGate;
    bool m_outputClosed = false;

    std::mutex m_flushMutex; // taken before m_outputGate
    int m_flushed = 0;       // the newest serial flushed

    std::unique_ptr<DataSocket> m_data;       // the player's end
    std::unique_ptr<ControlSocket> m_control; // the player's end
    ReaderShared *m_shared = nullptr;         // mapped; the reader maps it too
    UniqueFd m_sharedMemory;

    mutable std::mutex m_historyMutex;
    NavHistory m_history;
    std::atomic<int> m_aspect{0};

    std::mutex m_stateMutex;
    pid_t m_pid = -1;
    bool m_opened = false; // Opened came
    bool m_said = false;   // Stopped came: the reader ended playback itself
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace engine

#include "dvd/engine/readerservice.h"

#include "dvd/engine/discdamage.h"
#include "dvd/engine/enginelog.h"
#include "dvd/engine/navpack.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/readerchannel.h"
#include "dvd/engine/readershared.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>

namespace engine {

namespace {

// The reader's NavOutput: each call becomes a data message; waitIdle and holding ask the player
// and wait for its answer. The main thread of the process receives commands (and runs those that
// NavReader runs at once); the reader thread makes the other calls.
// m_askMutex guards m_answer (m_answered signals); m_lastMutex guards m_last; m_commandsMutex
// m_commandsTaken (m_commandArrived signals).
class ChannelOutput final : public NavOutput {
public:
    ChannelOutput(DataSocket &data, ReaderShared &shared) : m_data(data), m_shared(shared), m_commandThread(std::this_thread::get_id()) {}

    void onOpened(const DiscInfo &disc) override
    {
        m_folder = disc.navigationPath;
        const QByteArray bytes = encodeDiscInfo(disc);
        sent(m_data.send(ReaderMessage::Opened, std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()))));
    }
    void onBlock(const Block &block) override
    {
        const ReaderBlockHeader header{block.serial, block.offset, block.stamp, block.number, block.audio, block.scan};
        // Within a VOBU the reader reads on without waiting for each block; the blocks go to the
        // player a run at a time. Where navigation acts (the next NAV pack: an angle change, the
        // end of a cell or a title, a command run between blocks) it has waited for all of them:
        // at the VOBU's last block, as a reader thread would stand there once the queues hold
        // that block. A scan reads little of each VOBU and seeks on: block by block.
        if (const std::optional<std::uint32_t> blocks = block.scan ? std::nullopt : vobuBlocksFromNavPack(block.data))
            m_vobuLeft = *blocks - 1;
        else if (m_vobuLeft > 0)
            --m_vobuLeft;
        if (block.scan)
            m_vobuLeft = 0;
        const bool more = m_vobuLeft > 0;
        sent(m_data.sendBlock(header, block.data, more));
        ++m_blocksSent;
        if (more)
            return;
        // Back once the player has taken them, as a reader thread's call returns once the block
        // is queued: the reader reads the next VOBU no sooner, and so runs no further ahead.
        m_shared.waitTaken(m_blocksSent);
        // Released by a jump's flush, perhaps: its command goes first, as with a reader thread.
        awaitCommands(m_shared.commandsSent.load(std::memory_order_acquire));
    }
    void onFlush(int serial) override
    {
        // A jump's flush as it is queued: the player made it itself as it sent the command.
        if (std::this_thread::get_id() == m_commandThread)
            return;
        sent(m_data.sendPlain(ReaderMessage::Flush, serial));
    }
    void onAudioChoice(const AudioPlan &plan, std::uint64_t fromBlock) override
    {
        sent(m_data.sendPlain(ReaderMessage::AudioChoice, ReaderAudioChoice{plan, fromBlock}));
    }
    void onStill(int serial) override { sent(m_data.sendPlain(ReaderMessage::Still, serial)); }
    void onGap(int serial) override { sent(m_data.sendPlain(ReaderMessage::Gap, serial)); }
    bool waitIdle(std::chrono::milliseconds timeout) override { return ask(ReaderQuestion::WaitIdle, timeout); }
    void onStateChanged() override {}
    void onPublished(const NavPublication &publication) override
    {
        {
            // Most blocks change nothing: those go unsaid.
            std::lock_guard lock(m_lastMutex);
            if (!publication.vobuTime && std::memcmp(&publication, &m_last, sizeof publication) == 0)
                return;
            m_last = publication;
        }
        sent(m_data.sendPlain(ReaderMessage::Published, publication));
    }
    void onStopped(const QString &error) override
    {
        // Reads failing everywhere, the IFOs too: the disc is gone, not damaged.
        const bool vanished = !error.isEmpty() && !m_folder.isEmpty() && discVanished(m_folder);
        const QByteArray text = (vanished ? vanishedMessage() : error).toUtf8();
        sent(m_data.send(ReaderMessage::Stopped, std::span(reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size()))));
    }
    bool holding() const override { return ask(ReaderQuestion::Holding, std::chrono::milliseconds(0)); }
    bool waitWhileHolding(std::chrono::milliseconds timeout) override { return ask(ReaderQuestion::WaitWhileHolding, timeout); }

    // Main thread: a command has been received and run (or queued).
    void commandTaken()
    {
        std::lock_guard lock(m_commandsMutex);
        ++m_commandsTaken;
        m_commandArrived.notify_all();
    }

    void answer(bool value)
    {
        std::lock_guard lock(m_askMutex);
        m_answer = value;
        m_answered.notify_all();
    }

private:
    void awaitCommands(std::uint64_t count)
    {
        std::unique_lock lock(m_commandsMutex);
        m_commandArrived.wait(lock, [&] { return m_commandsTaken >= count; });
    }
    bool ask(ReaderQuestion question, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_askMutex);
        m_answer.reset();
        sent(m_data.sendPlain(ReaderMessage::Ask, ReaderAsk{question, int(timeout.count())}));
        m_answered.wait(lock, [this] { return m_answer.has_value(); });
        return *m_answer;
    }
    static void sent(bool ok)
    {
        if (!ok)
            std::_Exit(0); // the player has gone (or stopped this playback)
    }

    DataSocket &m_data;
    ReaderShared &m_shared;
    std::uint32_t m_blocksSent = 0; // reader thread
    std::uint32_t m_vobuLeft = 0;   // reader thread: blocks of this VOBU still to come
    QString m_folder; // reader thread: the disc's folder once it is open
    const std::thread::id m_commandThread;
    mutable std::mutex m_askMutex;
    mutable std::condition_variable m_answered;
    mutable std::optional<bool> m_answer;
    std::mutex m_lastMutex;
    NavPublication m_last{};
    std::mutex m_commandsMutex;
    std::condition_variable m_commandArrived;
    std::uint64_t m_commandsTaken = 0;
};

void run(NavReader &reader, const ReaderCommand &command)
{
    using Kind = ReaderCommand::Kind;
    switch (command.kind) {
    case Kind::PlayTitle: reader.playTitle(command.title); break;
    case Kind::PlayChapter: reader.playChapter(command.title, command.chapter); break;
    case Kind::CallMenu: reader.callMenu(command.menuId); break;
    case Kind::SeekTime: reader.seekTime(command.title, command.time); break;
    case Kind::Scan:
        reader.scan(command.scan, command.scanFrom >= 0 ? std::optional<std::uint32_t>(std::uint32_t(command.scanFrom)) : std::nullopt);
        break;
    case Kind::SetStreams:
        reader.setStreams(command.audio, command.subpicture,
                          command.subpictureOn < 0 ? std::nullopt : std::optional<bool>(command.subpictureOn != 0), command.angle);
        break;
    case Kind::ResumeAt: reader.resumeAt(command.position); break;
    case Kind::SelectButton: reader.selectButton(command.button); break;
    case Kind::ActivateButton: reader.activateButton(command.button); break;
    }
}

} // namespace

void runReaderService(int dataFd, int controlFd, int sharedFd, const QString &directory,
                      const PlayerSettings &player, const QLocale &locale)
{
    // Gone with the player, whatever way it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    void *mapped = ::mmap(nullptr, sizeof(ReaderShared), PROT_READ | PROT_WRITE, MAP_SHARED, sharedFd, 0);
    if (mapped == MAP_FAILED) {
        qCCritical(lcNav) << "the reader cannot map the memory it shares with the player";
        std::_Exit(2);
    }
    auto *shared = static_cast<ReaderShared *>(mapped);
    // A small buffer: what the player's queues cannot take yet waits here, not in the socket.
    const int buffer = 32 * 1024;
    ::setsockopt(dataFd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    DataSocket data{UniqueFd(dataFd)};
    ControlSocket control{UniqueFd(controlFd)};
    ChannelOutput output(data, *shared);
    auto reader = std::make_shared<NavReader>(directory, output, player, locale, &shared->serials);
    reader->reportIfoBeingRead(&shared->ifoBeingRead);
    reader->start();
    while (const std::optional<ReaderPacket> packet = control.receive()) {
        if (packet->type == ReaderMessage::Answer) {
            output.answer(packet->as<std::uint8_t>().value_or(0) != 0);
        } else if (packet->type == ReaderMessage::Command) {
            if (const std::optional<ReaderCommand> command = packet->as<ReaderCommand>()) {
                try {
                    run(*reader, *command);
                } catch (const std::exception &error) {
                    qCWarning(lcNav) << "command failed:" << error.what();
                }
            }
            output.commandTaken();
        }
    }
    std::_Exit(0);
}

} // namespace engine

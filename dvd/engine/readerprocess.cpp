#include "dvd/engine/readerprocess.h"

#include "dvd/engine/discdamage.h"
#include "dvd/engine/enginelog.h"
#include "platform/offthread/lingeringthreads.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

extern char **environ;

namespace engine {

namespace {

// The descriptors the reader program finds its ends at (its first three arguments say so too).
constexpr int ReaderDataFd = 3, ReaderControlFd = 4, ReaderSharedFd = 5;

// A descriptor above every one the reader program is given, so that placing them cannot clash.
UniqueFd above(int fd)
{
    UniqueFd moved(::fcntl(fd, F_DUPFD_CLOEXEC, 64));
    ::close(fd);
    return moved;
}

} // namespace

ReaderProcess::ReaderProcess(const QString &directory, NavOutput &output, const QString &program,
                             PlayerSettings player, QLocale locale)
    : m_directory(directory), m_program(program), m_player(std::move(player)), m_locale(std::move(locale)), m_output(output)
{
}

ReaderProcess::~ReaderProcess()
{
    stop();
    if (m_shared)
        ::munmap(m_shared, sizeof *m_shared);
}

bool ReaderProcess::launch(QString &why)
{
    int data[2], control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, data) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_data = std::make_unique<DataSocket>(UniqueFd(data[0]));
    UniqueFd readerData = above(data[1]);
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_control = std::make_unique<ControlSocket>(UniqueFd(control[0]));
    UniqueFd readerControl = above(control[1]);
    m_sharedMemory = UniqueFd(::memfd_create("cordalune-reader-shared", MFD_CLOEXEC));
    if (m_sharedMemory.get() < 0 || ::ftruncate(m_sharedMemory.get(), sizeof(ReaderShared)) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    void *shared = ::mmap(nullptr, sizeof(ReaderShared), PROT_READ | PROT_WRITE, MAP_SHARED, m_sharedMemory.get(), 0);
    if (shared == MAP_FAILED) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_shared = std::construct_at(static_cast<ReaderShared *>(shared));
    UniqueFd readerShared = above(::fcntl(m_sharedMemory.get(), F_DUPFD_CLOEXEC, 0));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readerData.get(), ReaderDataFd);
    posix_spawn_file_actions_adddup2(&actions, readerControl.get(), ReaderControlFd);
    posix_spawn_file_actions_adddup2(&actions, readerShared.get(), ReaderSharedFd);
    // The folder is one argument of its own, in a fixed place: no shell, no option parsing.
    QByteArray program = QFile::encodeName(m_program);
    QByteArray dataArg = QByteArray::number(ReaderDataFd), controlArg = QByteArray::number(ReaderControlFd),
               sharedArg = QByteArray::number(ReaderSharedFd), folder = QFile::encodeName(m_directory);
    // Then the player's settings and locale, one argument each (values, never options).
    QList<QByteArray> player = playerArguments(m_player, m_locale);
    std::vector<char *> argv = {program.data(), dataArg.data(), controlArg.data(), sharedArg.data(), folder.data()};
    for (QByteArray &argument : player)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        why = QStringLiteral("%1: %2").arg(m_program, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    std::lock_guard lock(m_stateMutex);
    m_pid = pid;
    return true;
}

void ReaderProcess::start()
{
    QString why;
    const bool launched = launch(why);
    m_thread = std::thread([self = shared_from_this(), launched, why] {
        pthread_setname_np(pthread_self(), "reader-channel");
        if (launched) {
            self->receive();
        } else {
            qCCritical(lcNav) << "cannot start the disc reader:" << why;
            self->toOutput([&](NavOutput &output) { output.onStopped(QStringLiteral("Cannot start the disc reader (%1)").arg(why)); });
        }
        self->m_finished = true;
    });
}

void ReaderProcess::stop()
{
    if (m_stopping.exchange(true))
        return;
    {
        // Waits only for an output call in progress; the owner has aborted its queues.
        std::unique_lock gate(m_outputGate);
        m_outputClosed = true;
    }
    {
        std::lock_guard lock(m_stateMutex);
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    if (m_data)
        m_data->shutdown();
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    // The thread ends as soon as the process has, unless the kernel holds it in a read; it is
    // not waited for here: LingeringThreads joins it when it has.
    if (m_finished)
        m_thread.join();
    else
        offthread::LingeringThreads::instance().adopt(std::move(m_thread));
}

template <class Call>
void ReaderProcess::toOutput(Call call)
{
    std::shared_lock gate(m_outputGate);
    if (!m_outputClosed)
        call(m_output);
}

void ReaderProcess::receive()
{
    while (!m_stopping) {
        const std::optional<ReaderPacket> packet = m_data->receive();
        if (!packet)
            break;
        handle(*packet);
    }
    ended();
}

void ReaderProcess::handle(const ReaderPacket &packet)
{
    switch (packet.type) {
    case ReaderMessage::Opened:
        if (const std::optional<DiscInfo> disc = decodeDiscInfo(packet.bytes)) {
            {
                std::lock_guard lock(m_stateMutex);
                m_opened = true;
            }
            toOutput([&](NavOutput &output) { output.onOpened(*disc); });
        }
        break;
    case ReaderMessage::Block:
        if (const auto header = packet.as<ReaderBlockHeader>()) {
            NavOutput::Block block;
            block.data = packet.after(sizeof *header);
            block.serial = header->serial;
            block.offset = header->offset;
            block.stamp = header->stamp;
            block.number = header->number;
            block.audio = header->audio;
            block.scan = header->scan;
            toOutput([&](NavOutput &output) { output.onBlock(block); });
        }
        // Taken or refused, the reader may read on.
        m_shared->tookBlock();
        break;
    case ReaderMessage::Flush:
        if (const auto serial = packet.as<int>())
            flushOutput(*serial);
        break;
    case ReaderMessage::AudioChoice:
        if (const auto choice = packet.as<ReaderAudioChoice>())
            toOutput([&](NavOutput &output) { output.onAudioChoice(choice->plan, choice->fromBlock); });
        break;
    case ReaderMessage::Still:
        if (const auto serial = packet.as<int>())
            toOutput([&](NavOutput &output) { output.onStill(*serial); });
        break;
    case ReaderMessage::Gap:
        if (const auto serial = packet.as<int>())
            toOutput([&](NavOutput &output) { output.onGap(*serial); });
        break;
    case ReaderMessage::Ask:
        if (const auto ask = packet.as<ReaderAsk>()) {
            bool answer = false;
            toOutput([&](NavOutput &output) {
                const std::chrono::milliseconds timeout(ask->timeoutMs);
                switch (ask->question) {
                case ReaderQuestion::Holding: answer = output.holding(); break;
                case ReaderQuestion::WaitWhileHolding: answer = output.waitWhileHolding(timeout); break;
                case ReaderQuestion::WaitIdle: answer = output.waitIdle(timeout); break;
                }
            });
            m_control->sendPlain(ReaderMessage::Answer, std::uint8_t(answer));
        }
        break;
    case ReaderMessage::Published:
        if (const auto publication = packet.as<NavPublication>()) {
            {
                std::lock_guard lock(m_historyMutex);
                m_history.record(*publication);
                while (m_history.choicesRun() < publication->choicesRun)
                    m_history.chosenRan();
                while (m_history.selectionsRun() < publication->selectionsRun)
                    m_history.selectionRan();
            }
            m_aspect = publication->state.aspect;
            toOutput([](NavOutput &output) { output.onStateChanged(); });
        }
        break;
    case ReaderMessage::Stopped: {
        {
            std::lock_guard lock(m_stateMutex);
            m_said = true;
        }
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(packet.bytes.data()), qsizetype(packet.bytes.size()));
        toOutput([&](NavOutput &output) { output.onStopped(text); });
        break;
    }
    default:
        break;
    }
}

void ReaderProcess::ended()
{
    pid_t pid;
    {
        std::lock_guard lock(m_stateMutex);
        pid = m_pid;
    }
    // Waited for without reaping first, so that stop() never signals a number reused meanwhile.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    bool opened, said;
    {
        std::lock_guard lock(m_stateMutex);
        ::waitpid(pid, nullptr, WNOHANG);
        m_pid = -1;
        opened = m_opened;
        said = m_said;
    }
    if (m_stopping || said)
        return;
    if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
        qCCritical(lcNav) << "the disc reader crashed, signal" << info.si_status;
    else
        qCCritical(lcNav) << "the disc reader ended, status" << info.si_status;
    // Told from the files themselves, outside the output gate: a vanished drive may not answer.
    NavSnapshot last;
    {
        std::lock_guard lock(m_historyMutex);
        last = m_history.published();
    }
    const bool killed = info.si_code == CLD_KILLED && endedFromOutside(info.si_status);
    const QString text = killed ? endedFromOutsideMessage()
                                : readerFailureMessage(m_directory, opened, last, m_shared->ifoBeingRead.load(std::memory_order_acquire));
    toOutput([&](NavOutput &output) { output.onStopped(text); });
}

bool ReaderProcess::send(const ReaderCommand &command)
{
    if (!m_control->sendPlain(ReaderMessage::Command, command)) {
        qCWarning(lcNav) << "the disc reader takes no command; dropped" << int(command.kind);
        return false;
    }
    // Counted before any flush for it: the reader, released by that flush, waits for it first.
    m_shared->commandSent();
    return true;
}

void ReaderProcess::jump(ReaderCommand command)
{
    if (m_stopping)
        return;
    // The old picture and sound stop now; the reader's timeline after the jump is newer. The
    // command goes first: a reader waiting for the queues to drain (at the disc's end) must not
    // hear "idle" from this flush before the command that makes it go on.
    const int serial = m_shared->serials.fetch_add(1) + 1;
    send(command);
    flushOutput(serial);
}

void ReaderProcess::flushOutput(int serial)
{
    // The reader may have run the command, flushed to its own newer timeline and sent that
    // timeline's first blocks before this thread flushes for the jump; that later flush must not
    // go through, or it would take the clock back to an older serial and clear what the new
    // place has already sent (a still menu's buttons, sent once, would never show).
    std::lock_guard lock(m_flushMutex);
    if (serial <= m_flushed)
        return;
    m_flushed = serial;
    toOutput([&](NavOutput &output) { output.onFlush(serial); });
}

NavSnapshot ReaderProcess::snapshot() const
{
    std::lock_guard lock(m_historyMutex);
    return m_history.published();
}

NavSnapshot ReaderProcess::snapshotAt(std::int64_t stamp, std::optional<Ticks90k> pts) const
{
    std::lock_guard lock(m_historyMutex);
    return m_history.at(stamp, pts);
}

void ReaderProcess::playTitle(int title)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::PlayTitle;
    command.title = title;
    jump(command);
}

void ReaderProcess::playChapter(int title, int chapter)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::PlayChapter;
    command.title = title;
    command.chapter = chapter;
    jump(command);
}

void ReaderProcess::callMenu(int menuId)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::CallMenu;
    command.menuId = menuId;
    jump(command);
}

void ReaderProcess::seekTime(int title, Ticks90k time)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::SeekTime;
    command.title = title;
    command.time = time;
    jump(command);
}

void ReaderProcess::scan(ScanRequest request, std::optional<std::uint32_t> fromSector)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::Scan;
    command.scan = request;
    command.scanFrom = fromSector ? std::int64_t(*fromSector) : -1;
    if (fromSector)
        jump(command); // a scan that starts or turns drops what is queued, as a jump does
    else if (!m_stopping)
        send(command);
}

void ReaderProcess::resumeAt(const NavPosition &position)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::ResumeAt;
    command.position = position;
    jump(command);
}

void ReaderProcess::activateButton(int button)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::ActivateButton;
    command.button = button;
    jump(command);
}

void ReaderProcess::selectButton(int button)
{
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::SelectButton;
    command.button = button;
    if (m_stopping)
        return;
    {
        // Shown at once, as a stream choice is (see setStreams).
        std::lock_guard lock(m_historyMutex);
        m_history.selectionAsked(button);
        if (!send(command)) {
            m_history.withdrawLastSelection();
            return;
        }
    }
    toOutput([](NavOutput &output) { output.onStateChanged(); });
}

void ReaderProcess::setStreams(int audio, int subpicture, std::optional<bool> subpictureOn, int angle)
{
    if (m_stopping)
        return;
    ReaderCommand command;
    command.kind = ReaderCommand::Kind::SetStreams;
    command.audio = audio;
    command.subpicture = subpicture;
    command.subpictureOn = subpictureOn ? int(*subpictureOn) : -1;
    command.angle = angle;
    {
        // The choice shows at once; sent under the lock, so that the reader's word that it has
        // run cannot come before it is counted here.
        std::lock_guard lock(m_historyMutex);
        m_history.choose({audio, subpicture, subpictureOn, angle});
        if (!send(command)) {
            m_history.withdrawLast();
            return;
        }
    }
    // The state shown has changed now: whoever follows it looks at once, not when the reader's
    // publication comes (that waits behind the blocks while the queues are full, as when paused).
    toOutput([](NavOutput &output) { output.onStateChanged(); });
}

} // namespace engine

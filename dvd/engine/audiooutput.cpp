#include "dvd/engine/audiooutput.h"

#include "dvd/engine/enginelog.h"
#include "dvd/engine/sdlaudiolibrary.h"
#include "dvd/engine/threadname.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Sound that is this far ahead of the clock waits (silence is played); later than this, the
// clock follows the sound.
constexpr Ticks90k EarlyTolerance{90000 * 40 / 1000};
constexpr Ticks90k LateTolerance{90000 * 150 / 1000};
// When the picture anchored the clock of a timeline first, or the sound switches to another
// stream, sound from before the clock is skipped rather than pulling the clock (and the
// picture) back.
constexpr Ticks90k JoinTolerance{90000 * 20 / 1000};

Ticks90k samplesToTicks(std::size_t frames) { return Ticks90k(std::int64_t(frames) * 90000 / OutputRate); }

// Sample time to programme time, and back, for sound played at `rate`.
Ticks90k atRate(Ticks90k time, double rate) { return rate == 1.0 ? time : Ticks90k(std::llround(double(time.count()) * rate)); }
std::size_t framesFor(Ticks90k programme, double rate)
{
    return std::size_t(double(programme.count()) / rate * OutputRate / 90000);
}

} // namespace

AudioFeed::AudioFeed(AudioChunkQueue &chunks, Clock &clock, const AudioChoice &choice, const PlaybackSpeed &speed)
    : m_chunks(chunks), m_clock(clock), m_choice(choice), m_speed(speed)
{
}

bool AudioFeed::current()
{
    for (;;) {
        if (m_chunk && m_chunk->serial >= m_chunks.flushSerial() && m_chunk->choice == m_choice.generation()
            && m_chunk->speed == m_speed.generation() && m_offset < m_chunk->samples.size())
            return true;
        m_chunk = m_chunks.tryPop();
        m_offset = 0;
        if (!m_chunk)
            return false;
    }
}

void AudioFeed::fill(std::span<std::int16_t> out, std::chrono::microseconds latency)
{
    const auto now = m_clock.now();
    if (m_clock.paused()) {
        // Nothing is taken from the queue: playback goes on from here on resuming.
        std::fill(out.begin(), out.end(), std::int16_t(0));
        noteQuiet(now);
        return;
    }
    const Ticks90k latencyTicks = std::chrono::duration_cast<Ticks90k>(latency);
    std::size_t written = 0;
    bool clockSet = false;
    while (written < out.size() && current()) {
        // The clock runs at the chunk's rate (a speed change drops the chunks made before it).
        const double rate = m_chunk->rate;
        const Ticks90k chunkPosition = m_chunk->pts + atRate(samplesToTicks(m_offset / OutputChannels), rate);
        const Ticks90k heardAt = atRate(samplesToTicks(written / OutputChannels) + latencyTicks, rate);
        if (const std::optional<Ticks90k> clock = m_clock.position(m_chunk->serial); clock && !clockSet) {
            const Ticks90k ahead = chunkPosition - (*clock + heardAt);
            if (ahead > EarlyTolerance) {
                // Not due yet (a stream switch or a gap): silence until it is.
                const std::size_t gap = framesFor(ahead, rate) * OutputChannels;
                const std::size_t n = std::min(gap, out.size() - written);
                std::fill_n(out.begin() + std::ptrdiff_t(written), n, std::int16_t(0));
                written += n;
                continue;
            }
            const bool joining = m_clockSerial != m_chunk->serial || m_clockStream != m_chunk->streamId || m_clockSpeed != m_chunk->speed;
            const Ticks90k lateLimit = joining ? JoinTolerance : LateTolerance;
            if (-ahead > lateLimit) {
                // Long overdue (the picture ran ahead on its own): skip to what is due now.
                const std::size_t skip = framesFor(-ahead, rate) * OutputChannels;
                m_offset += std::min(skip, m_chunk->samples.size() - m_offset);
                continue;
            }
        }
        if (!clockSet) {
            if (!m_clock.set(chunkPosition - heardAt, m_chunk->serial, now)) {
                // The timeline waits for its first picture to anchor it: keep the sound for
                // then (what is older than the picture is skipped as it joins).
                break;
            }
            m_clockSerial = m_chunk->serial;
            m_clockStream = m_chunk->streamId;
            m_clockSpeed = m_chunk->speed;
            clockSet = true;
        }
        const std::size_t n = std::min(out.size() - written, m_chunk->samples.size() - m_offset);
        std::memcpy(out.data() + written, m_chunk->samples.data() + m_offset, n * sizeof(std::int16_t));
        written += n;
        m_offset += n;
    }
    std::fill(out.begin() + std::ptrdiff_t(written), out.end(), std::int16_t(0));
    m_volume.apply(out);
    if (current())
        m_quietSince = NotQuiet;
    else
        noteQuiet(now);
}

void AudioFeed::noteQuiet(std::chrono::steady_clock::time_point now)
{
    if (m_quietSince.load() == NotQuiet)
        m_quietSince = now.time_since_epoch().count();
}

std::chrono::steady_clock::duration AudioFeed::quietFor() const
{
    const auto since = m_quietSince.load();
    if (since == NotQuiet)
        return std::chrono::steady_clock::duration::zero();
    return m_clock.now() - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
}

void AudioFeed::waitForSound(const std::function<bool()> &stopping)
{
    for (;;) {
        // Read first: a resume, or stop() after this, ends the clock's wait below.
        const std::uint64_t seen = m_clock.changes();
        if (stopping())
            return;
        if (!m_clock.paused() && !m_chunks.aborted()) {
            if (current())
                break;
            // Playing on with nothing to play: no sound to stand the clock for.
            m_clock.holdResumeForSound(false);
            m_chunks.waitForItem(stopping);
            continue;
        }
        // Paused (or the queue aborted, so that nothing comes until the engine stops).
        m_clock.waitChange(seen, std::nullopt);
    }
    m_quietSince = NotQuiet;
}

void AudioFeed::interrupt()
{
    m_chunks.interrupt();
    m_clock.interrupt();
}

SdlAudioOutput::SdlAudioOutput(const SdlAudioLibrary &sdl, AudioFeed &feed) : m_sdl(sdl), m_feed(feed) {}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(AudioFeed &feed)
{
    QString failure;
    const SdlAudioLibrary *sdl = SdlAudioLibrary::get(&failure);
    if (!sdl) {
        qCInfo(lcAudio) << "no SDL:" << failure;
        return nullptr;
    }
    // SIGTERM and SIGINT belong to the program, which closes on them; SDL's own handlers would
    // turn them into a quit event that nothing here reads.
    sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(*sdl, feed));
    if (!output->openDevice(failure)) {
        qCInfo(lcAudio) << failure;
        return nullptr;
    }
    output->m_name = QStringLiteral("SDL %1").arg(QString::fromUtf8(sdl->getCurrentAudioDriver()));
    qCInfo(lcAudio) << "sound through" << output->m_name;
    return output;
}

bool SdlAudioOutput::openDevice(QString &failure)
{
    // The audio subsystem goes with the device: some drivers keep a thread of their own that
    // wakes for as long as it is initialised (ALSA's looks for new devices ten times a second).
    if (m_sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
        failure = QStringLiteral("no SDL audio: %1").arg(QString::fromUtf8(m_sdl.getError()));
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = OutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = OutputChannels;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to what the device takes. Opened paused.
    m_device = m_sdl.openAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        failure = QStringLiteral("cannot open an audio device: %1").arg(QString::fromUtf8(m_sdl.getError()));
        m_sdl.quitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_latency = std::chrono::microseconds(std::int64_t(have.samples) * 1000000 / OutputRate);
    m_open = true;
    ++m_opens;
    return true;
}

void SdlAudioOutput::closeDevice()
{
    if (m_device == 0)
        return;
    m_sdl.closeAudioDevice(m_device); // joins SDL's thread: no callback runs after this
    m_device = 0;
    m_open = false;
    m_sdl.quitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::loadLibraryInBackground() { SdlAudioLibrary::loadInBackground(); }

SdlAudioOutput::~SdlAudioOutput()
{
    stop();
    closeDevice();
}

void SdlAudioOutput::start()
{
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_sdl.pauseAudioDevice(m_device, 0);
    m_thread = std::thread([this] { run(); });
    nameThread(m_thread, "sound device");
}

void SdlAudioOutput::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_feed.interrupt(); // our thread waiting for sound looks again
    if (m_thread.joinable())
        m_thread.join();
    if (m_fallback)
        m_fallback->stop();
    if (m_device != 0)
        m_sdl.pauseAudioDevice(m_device, 1);
}

void SdlAudioOutput::run()
{
    struct SdlThreadData {
        const SdlAudioLibrary &sdl;
        ~SdlThreadData()
        {
            if (sdl.tlsCleanup)
                sdl.tlsCleanup();
        }
    } threadData{m_sdl};
    try {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || m_closeWanted; });
                if (m_stopping)
                    return;
            }
            // Armed before the device goes: a resume from here on waits for its sound.
            const bool paused = m_feed.clock().paused();
            if (paused)
                m_feed.clock().holdResumeForSound(true);
            closeDevice();
            qCDebug(lcAudio) << "sound device closed while" << (paused ? "paused" : "there is nothing to play");
            m_feed.waitForSound([this] { return m_stopping.load(); });
            if (m_stopping)
                return;
            QString failure;
            if (!openDevice(failure)) {
                qCWarning(lcAudio).noquote() << "The sound device could not be opened again (" + failure
                                                    + "); playing on without sound";
                reportTrouble(QStringLiteral("The sound device could not be opened again; playing on without sound"));
                m_feed.clock().holdResumeForSound(false);
                m_fallback = std::make_unique<PacedAudioOutput>(m_feed, PacedAudioOutput::Mode::Silent);
                m_fallback->start();
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                m_closeWanted = false;
            }
            m_sdl.pauseAudioDevice(m_device, 0);
            qCDebug(lcAudio) << "sound device open again";
        }
    } catch (...) {
        qCCritical(lcAudio) << "the sound device's thread stopped";
    }
}

void SdlAudioOutput::callback(void *self, std::uint8_t *stream, int length)
{
    auto *output = static_cast<SdlAudioOutput *>(self);
    // SDL makes the device's thread; it is named from its first call, once per thread.
    static thread_local bool named = false;
    if (!named) {
        nameThisThread("sound");
        named = true;
    }
    try {
        output->m_feed.fill(std::span(reinterpret_cast<std::int16_t *>(stream), std::size_t(length) / sizeof(std::int16_t)),
                            output->m_latency);
        if (output->m_feed.quiet() && output->m_feed.quietFor() >= QuietClose) {
            // Silence nobody hears: our thread closes the device (it cannot close from here).
            std::lock_guard lock(output->m_mutex);
            if (!output->m_closeWanted) {
                output->m_closeWanted = true;
                output->m_changed.notify_all();
            }
        }
    } catch (...) {
        std::memset(stream, 0, std::size_t(length));
    }
}

PacedAudioOutput::PacedAudioOutput(AudioFeed &feed, Mode mode) : m_feed(feed), m_mode(mode) {}

PacedAudioOutput::~PacedAudioOutput() { stop(); }

void PacedAudioOutput::start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this] { run(); });
    nameThread(m_thread, "sound");
}

void PacedAudioOutput::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_feed.interrupt(); // a silent output waiting for sound looks again
    if (m_thread.joinable())
        m_thread.join();
}

void PacedAudioOutput::run()
{
    // 10 ms per period, pulled on a fixed real-time grid like a device would.
    constexpr std::size_t Frames = OutputRate / 100;
    constexpr std::chrono::microseconds Period(Frames * 1000000 / OutputRate);
    std::vector<std::int16_t> buffer(Frames * OutputChannels);
    auto next = std::chrono::steady_clock::now();
    try {
        for (;;) {
            m_feed.fill(buffer, Period);
            ++m_pulls;
            std::unique_lock lock(m_mutex);
            if (m_mode == Mode::Capture) {
                m_samples.insert(m_samples.end(), buffer.begin(), buffer.end());
                m_changed.notify_all();
            }
            next += Period;
            if (m_changed.wait_until(lock, next, [&] { return m_stopping.load(); }))
                break;
            lock.unlock();
            // Silence nobody hears: while paused, or with nothing to play, the silent output
            // sleeps until there is sound rather than pulling a hundred times a second. A
            // capture goes on: its samples are what the tests count time by.
            if (m_mode == Mode::Silent && m_feed.quiet()) {
                m_feed.waitForSound([this] { return m_stopping.load(); });
                next = std::chrono::steady_clock::now();
            }
        }
    } catch (...) {
        qCCritical(lcAudio) << "silent audio output stopped";
    }
}

std::vector<std::int16_t> PacedAudioOutput::captured() const
{
    std::lock_guard lock(m_mutex);
    return m_samples;
}

std::size_t PacedAudioOutput::capturedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_samples.size() / OutputChannels;
}

bool PacedAudioOutput::waitForFrames(std::size_t frames, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_samples.size() / OutputChannels >= frames; });
}

AudioOutputFactory defaultAudioOutputFactory()
{
    return [](AudioFeed &feed) -> std::unique_ptr<AudioOutput> {
        if (std::unique_ptr<SdlAudioOutput> sdl = SdlAudioOutput::open(feed))
            return sdl;
        qCInfo(lcAudio) << "playing without sound";
        return std::make_unique<PacedAudioOutput>(feed, PacedAudioOutput::Mode::Silent);
    };
}

} // namespace engine

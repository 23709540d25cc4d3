/*
 * Builds the main window around a DVD control with silent sound, and judges playback by the sink's
 * count of presented pictures.
 */
#include "windowplayer.h"

#include "playerprobe.h"

#include "dvd/engine/audiooutput.h"

#include <QToolButton>

namespace reliability {

WindowPlayer::WindowPlayer(const QString &settingsFile, const QString &executableDirectory)
{
    const DvdControlFactory factory = [this](QWidget *parent) -> DvdControl * {
        DvdEngineControl::Options options;
        options.observer = &m_sink;
        options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
        };
        return m_control = new DvdEngineControl(parent, options);
    };
    m_form = std::make_unique<TForm1>(factory, settingsFile, executableDirectory);
    m_form->show();
}

// Members go in reverse order: the window with its child control before the sink that control
// observes.
WindowPlayer::~WindowPlayer() = default;

bool WindowPlayer::pressPlay(const QString &folder, std::chrono::milliseconds wait, const std::function<bool()> &orElse)
{
    // Taken before the click, so earlier pictures do not count: from 40, it takes 41.
    const std::uint64_t before = presented();
    m_form->DVDDir = folder + QLatin1Char('/');
    m_form->SBtnPlayClick(m_form->SBtnPlay);
    // orElse is tested first because calling an empty one would throw.
    return pumpUntil([&] { return presented() > before || (orElse && orElse()); }, wait);
}

void WindowPlayer::pressStop() { m_form->SBtnPlayClick(m_form->SBtnStop); }

} // namespace reliability

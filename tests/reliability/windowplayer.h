#pragma once
// The program's main window around the DVD control, as a viewer meets it: Play is the button
// (its message box answered by the caller's RecordingDialogs), the control's pictures are
// counted by a headless sink beside the window's own, and the sound goes to a silent paced
// output. The window is destroyed, and so writes its settings, with this object.
//
// Threads: UI thread only.

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/videosink.h"
#include "player/player.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace reliability {

class WindowPlayer {
public:
    WindowPlayer(const QString &settingsFile, const QString &executableDirectory);
    ~WindowPlayer();

    TForm1 &form() { return *m_form; }
    DvdEngineControl &control() { return *m_control; }
    std::uint64_t presented() const { return m_sink.state().presented; }

    // Sets DVDDir to `folder` and presses Play; true once a picture newer than the press is
    // presented, or `orElse` holds, within `wait`.
    bool pressPlay(const QString &folder, std::chrono::milliseconds wait, const std::function<bool()> &orElse = {});
    void pressStop();

private:
    engine::LatestFrameSink m_sink;
    DvdEngineControl *m_control = nullptr; // the window's child
    std::unique_ptr<TForm1> m_form;
};

} // namespace reliability

#pragma once
// SdlAudioLibrary: SDL2, loaded when the first sound output opens rather than with the program.
// Linked, SDL brings some thirty libraries of its own (PulseAudio, ALSA, Wayland, the codecs of
// libsndfile) that the loader maps and relocates before main(), all before the window can
// show; loaded at the first Play it costs the same once, while Play waits anyway. The program's
// own build of it (scripts/build-sdl2: sound alone, each driver's libraries loaded when that driver
// is tried) is taken from beside the executable when it is there, the system's otherwise.
//
// The library stays loaded for the rest of the process (SDL keeps threads and handlers of its
// own). get() is thread-safe: the first call loads, every call returns the same table.

#include <SDL.h>

#include <QString>

namespace engine {

struct SdlAudioLibrary {
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) getCurrentAudioDriver = nullptr;
    // SDL keeps per-thread data (its error text) for every thread that calls it and frees it
    // only for threads it made itself: a thread of ours calls this before it ends. nullptr in an
    // SDL older than 2.0.16.
    decltype(&SDL_TLSCleanup) tlsCleanup = nullptr;

    // The functions, or nullptr when SDL cannot be loaded; then `failure` (if given) says why.
    static const SdlAudioLibrary *get(QString *failure = nullptr);

    // Starts the load on a thread of its own ("sound loader") and returns at once; get() then
    // waits for it if it is still under way. Once per process; the thread is joined at exit.
    static void loadInBackground();
};

} // namespace engine

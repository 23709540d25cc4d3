/*
 * Finds SDL's audio functions at run time with dlopen and dlsym and hands them out as one table of
 * pointers. The first get() runs load() under a once-flag, and its outcome is kept in `loaded`, so
 * a failed load is not tried again and later callers get the same reason. loadInBackground() only
 * makes that first call early, on another thread; a get() arriving meanwhile blocks in call_once
 * until the table is filled.
 */
#include "dvd/engine/sdlaudiolibrary.h"

#include "dvd/engine/threadname.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <thread>

namespace engine {

namespace {

struct Loaded {
    SdlAudioLibrary functions;
    bool complete = false;
    QString failure;
};

// At namespace scope (constant-initialised, so there before any thread): the loader thread,
// made later, is joined at exit before these go.
std::once_flag loadOnce;
Loaded loaded;

template <class Function>
bool resolve(void *library, const char *name, Function &into, QString &failure)
{
    into = reinterpret_cast<Function>(::dlsym(library, name));
    if (!into)
        failure = QStringLiteral("%1 is missing from %2").arg(QLatin1String(name), QLatin1String(CORDALUNE_SDL2_LIBRARY));
    return into != nullptr;
}

// The program's own SDL, built for sound alone, where it is installed beside the executable (as
// the reader is); the system's otherwise.
void *openLibrary()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = executable.parent_path() / CORDALUNE_SDL2_LIBRARY;
        if (std::filesystem::is_regular_file(beside, error)) {
            // A copy that is present but does not load falls through to the search by name below.
            // RTLD_NOW makes unresolved symbols fail here, not at a later call.
            if (void *library = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL))
                return library;
        }
    }
    return ::dlopen(CORDALUNE_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
}

Loaded load()
{
    Loaded result;
    // Never closed: see the header.
    void *library = openLibrary();
    if (!library) {
        result.failure = QString::fromLocal8Bit(::dlerror());
        return result;
    }
    SdlAudioLibrary &f = result.functions;
    QString &why = result.failure;
    // && stops at the first missing function, so `why` names that one and the pointers after it
    // stay null; get() therefore withholds the table unless `complete` is set.
    result.complete = resolve(library, "SDL_SetHint", f.setHint, why)
                      && resolve(library, "SDL_InitSubSystem", f.initSubSystem, why)
                      && resolve(library, "SDL_QuitSubSystem", f.quitSubSystem, why)
                      && resolve(library, "SDL_GetError", f.getError, why)
                      && resolve(library, "SDL_OpenAudioDevice", f.openAudioDevice, why)
                      && resolve(library, "SDL_CloseAudioDevice", f.closeAudioDevice, why)
                      && resolve(library, "SDL_PauseAudioDevice", f.pauseAudioDevice, why)
                      && resolve(library, "SDL_GetCurrentAudioDriver", f.getCurrentAudioDriver, why);
    // Outside the chain above: its absence leaves a null pointer and does not fail the load.
    f.tlsCleanup = reinterpret_cast<decltype(f.tlsCleanup)>(::dlsym(library, "SDL_TLSCleanup"));
    return result;
}

} // namespace

const SdlAudioLibrary *SdlAudioLibrary::get(QString *failure)
{
    std::call_once(loadOnce, [] { loaded = load(); });
    if (!loaded.complete) {
        if (failure)
            *failure = loaded.failure;
        return nullptr;
    }
    return &loaded.functions;
}

void SdlAudioLibrary::loadInBackground()
{
    struct Loader {
        std::thread thread{[] {
            nameThisThread("sound loader");
            SdlAudioLibrary::get();
        }};
        // Destroying a std::thread that is still joinable calls std::terminate, so exit waits here
        // for a load under way.
        ~Loader() { thread.join(); }
    };
    static Loader loader;
}

} // namespace engine

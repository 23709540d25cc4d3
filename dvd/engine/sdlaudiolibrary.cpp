#include "dvd/engine/sdlaudiolibrary.h"

#include "dvd/engine/threadname.h"

#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace engine {

namespace {

struct Loaded {
    SdlAudioLibrary functions;
    bool complete = false;
    QString failure;
};

template <class Function>
bool resolve(void *library, const char *name, Function &into, QString &failure)
{
    into = reinterpret_cast<Function>(::dlsym(library, name));
    if (!into)
        failure = QStringLiteral("%1 is missing from %2").arg(QLatin1String(name), QLatin1String(CORDALUNE_SDL2_LIBRARY));
    return into != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // Never closed: see the header.
    void *library = ::dlopen(CORDALUNE_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.failure = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    SdlAudioLibrary &f = loaded.functions;
    QString &why = loaded.failure;
    loaded.complete = resolve(library, "SDL_SetHint", f.setHint, why)
                      && resolve(library, "SDL_InitSubSystem", f.initSubSystem, why)
                      && resolve(library, "SDL_QuitSubSystem", f.quitSubSystem, why)
                      && resolve(library, "SDL_GetError", f.getError, why)
                      && resolve(library, "SDL_OpenAudioDevice", f.openAudioDevice, why)
                      && resolve(library, "SDL_CloseAudioDevice", f.closeAudioDevice, why)
                      && resolve(library, "SDL_PauseAudioDevice", f.pauseAudioDevice, why)
                      && resolve(library, "SDL_GetCurrentAudioDriver", f.getCurrentAudioDriver, why);
    return loaded;
}

} // namespace

const SdlAudioLibrary *SdlAudioLibrary::get(QString *failure)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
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
        ~Loader() { thread.join(); }
    };
    static Loader loader;
}

} // namespace engine

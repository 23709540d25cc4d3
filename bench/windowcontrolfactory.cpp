// cordalune-window-bench: the program itself, hosting its control with the deinterlacing the
// window benchmark asks for (bench/window-compare), CORDALUNE_DEINTERLACE=field|frame and
// CORDALUNE_DEINTERLACER=bwdif|libavfilter-bwdif|yadif in the environment. The program proper
// reads neither: it always shows a picture per field with bwdif.

#include "app/controlfactory.h"

#include <QByteArray>

namespace {

engine::Deinterlacer::Settings deinterlacingFromEnvironment()
{
    engine::Deinterlacer::Settings settings;
    if (qgetenv("CORDALUNE_DEINTERLACE") == "frame")
        settings.rate = engine::Deinterlacer::Rate::Frame;
    const QByteArray filter = qgetenv("CORDALUNE_DEINTERLACER");
    if (filter == "yadif")
        settings.filter = engine::Deinterlacer::Filter::Yadif;
    else if (filter == "libavfilter-bwdif")
        settings.filter = engine::Deinterlacer::Filter::LibavfilterBwdif;
    return settings;
}

} // namespace

DvdControlFactory makeDvdControlFactory(const QString &settingsPath)
{
    return [settingsPath](QWidget *parent) -> DvdControl * {
        DvdEngineControl::Options options = programControlOptions(settingsPath);
        options.deinterlacing = deinterlacingFromEnvironment();
        return new DvdEngineControl(parent, std::move(options));
    };
}

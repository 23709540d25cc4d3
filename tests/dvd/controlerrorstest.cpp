// What every operation of the control does before a disc is loaded: fail with DvdError (the
// program's handlers rely on that to skip their steps), never crash.

#include "dvd/dvdenginecontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The call takes the DvdControl interface, so an entry can use only what that interface declares.
struct Operation {
    const char *name;
    std::function<void(DvdControl &)> call;
};

// Results are dropped, since only the exception counts. Each name also becomes part of a test
// name, so it must be unique and made of letters, digits or underscores.
const Operation kOperations[] = {
    {"Play", [](DvdControl &c) { c.Play(); }},
    {"PostStartCall", [](DvdControl &c) { c.PostStartCall(); }},
    {"TitleCount", [](DvdControl &c) { c.TitleCount(); }},
    {"CurrentTitle", [](DvdControl &c) { c.CurrentTitle(); }},
    {"CurrentChapter", [](DvdControl &c) { c.CurrentChapter(); }},
    {"ChapterCount", [](DvdControl &c) { c.ChapterCount(1); }},
    {"PlayTitle", [](DvdControl &c) { c.PlayTitle(1); }},
    {"PlayChapterInTitle", [](DvdControl &c) { c.PlayChapterInTitle(1, 1); }},
    {"AudioStreamCount", [](DvdControl &c) { c.AudioStreamCount(); }},
    {"AudioStreamEnabled", [](DvdControl &c) { c.AudioStreamEnabled(0); }},
    {"AudioLanguage", [](DvdControl &c) { c.AudioLanguage(0, DvdTrue); }},
    {"CurrentAudioStream", [](DvdControl &c) { c.CurrentAudioStream(); }},
    {"setCurrentAudioStream", [](DvdControl &c) { c.setCurrentAudioStream(0); }},
    {"SubpictureStreamCount", [](DvdControl &c) { c.SubpictureStreamCount(); }},
    {"SubpictureStreamEnabled", [](DvdControl &c) { c.SubpictureStreamEnabled(0); }},
    {"SubpictureLanguage", [](DvdControl &c) { c.SubpictureLanguage(0); }},
    {"CurrentSubpictureStream", [](DvdControl &c) { c.CurrentSubpictureStream(); }},
    {"setCurrentSubpictureStream", [](DvdControl &c) { c.setCurrentSubpictureStream(0); }},
    {"SubpictureOn", [](DvdControl &c) { c.SubpictureOn(); }},
    {"setSubpictureOn", [](DvdControl &c) { c.setSubpictureOn(DvdTrue); }},
    {"AngleCount", [](DvdControl &c) { c.AngleCount(); }},
    {"CurrentAngle", [](DvdControl &c) { c.CurrentAngle(); }},
    {"setCurrentAngle", [](DvdControl &c) { c.setCurrentAngle(1); }},
    {"OperationAllowed", [](DvdControl &c) { c.OperationAllowed(5); }},
    {"ShowMenu", [](DvdControl &c) { c.ShowMenu(3); }},
    {"PreRootMenuCall", [](DvdControl &c) { c.PreRootMenuCall(1); }},
    {"PreSelectValue", [](DvdControl &c) { c.PreSelectValue(); }},
    {"PreSelectCall", [](DvdControl &c) { c.PreSelectCall(); }},
};

// The instantiated tests carry the prefix Operations/, which keeps them apart from the plain tests
// of the same suite name further down.
class BeforeLoad : public ::testing::TestWithParam<Operation> {};

} // namespace

TEST_P(BeforeLoad, FailsWithDvdError)
{
    // A new control for each operation, so none sees what another left behind.
    DvdEngineControl control;
    EXPECT_THROW(GetParam().call(control), DvdError);
    // With a directory set but not yet played, still nothing is loaded.
    control.setDVDDirectory(QStringLiteral("/nonexistent/VIDEO_TS/"));
    // Play is left out because with a directory set it no longer throws: it starts opening and
    // reports failure later, as the last test shows. The string_view makes this a comparison of
    // text and not of pointers.
    if (std::string_view(GetParam().name) != "Play") {
        EXPECT_THROW(GetParam().call(control), DvdError);
    }
}

// The generator names each case after its operation, as in
// Operations/BeforeLoad.FailsWithDvdError/TitleCount, where a bare index would say little.
INSTANTIATE_TEST_SUITE_P(Operations, BeforeLoad, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.name); });

TEST(BeforeLoad, StopAndPreStopCallHaveNothingToDo)
{
    // These two are the exceptions to the rule and so are not in kOperations. The last check makes
    // sure that stopping has not changed how the other operations fail.
    DvdEngineControl control;
    EXPECT_NO_THROW(control.PreStopCall());
    EXPECT_NO_THROW(control.Stop());
    EXPECT_THROW(control.TitleCount(), DvdError);
}

TEST(BeforeLoad, PlayOfAMissingFolderNamesTheProblem)
{
    DvdEngineControl control;
    control.setDVDDirectory(QStringLiteral("/nonexistent/VIDEO_TS/"));
    // Play returns at once; the engine's reader finds the folder wanting and says so.
    control.Play();
    QElapsedTimer waited;
    waited.start();
    // Keeps Qt's events running while the folder is being opened, and gives up after ten seconds
    // so that an opening that never ends fails the next check and does not hang the test.
    while (control.opening() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(control.opening());
    EXPECT_EQ(control.errorLine(), QStringLiteral("Not a DVD-Video folder: VIDEO_TS.IFO is missing"));
    // After the failed opening the control is back where it began: operations throw as before
    // Play, and no engine is left.
    EXPECT_THROW(control.TitleCount(), DvdError);
    EXPECT_FALSE(control.engine());
}

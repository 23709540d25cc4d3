// The engine's worker threads as a developer and a viewer meet them: each carries its own name
// (top -H, perf, gdb), and one that fails ends playback with the reason in words instead of a
// frozen picture.

#include "tests/support/controlfixture.h"
#include "dvd/engine/readerprogram.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

using namespace std::chrono_literals;

namespace {

// The names of this process's threads, as the kernel shows them.
std::multiset<std::string> threadNames()
{
    std::multiset<std::string> names;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        QFile comm(QString::fromStdString((task.path() / "comm").string()));
        if (comm.open(QIODevice::ReadOnly))
            names.insert(comm.readAll().trimmed().toStdString());
    }
    return names;
}

// The names of the threads of this process's children (the reader process).
std::multiset<std::string> childThreadNames()
{
    std::multiset<std::string> names;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        QFile children(QString::fromStdString((task.path() / "children").string()));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            std::error_code error;
            for (const auto &childTask : std::filesystem::directory_iterator("/proc/" + pid.trimmed().toStdString() + "/task", error)) {
                QFile comm(QString::fromStdString((childTask.path() / "comm").string()));
                if (comm.open(QIODevice::ReadOnly))
                    names.insert(comm.readAll().trimmed().toStdString());
            }
        }
    }
    return names;
}

std::string describe(const std::multiset<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += name + ' ';
    return text;
}

struct OutputRow {
    const char *name;
    bool sdl; // the program's own output (SDL's device thread); otherwise the paced capture thread
};

void PrintTo(const OutputRow &row, std::ostream *out) { *out << row.name; }

const OutputRow kOutputs[] = {
    {"PacedCapture", false},
    {"SdlDevice", true},
};

class WorkerThreadNames : public PlayingControl, public ::testing::WithParamInterface<OutputRow> {
protected:
    void adjust(DvdEngineControl::Options &options) override
    {
        if (GetParam().sdl)
            options.audioOutput = engine::defaultAudioOutputFactory();
    }
};

} // namespace

TEST_P(WorkerThreadNames, EveryWorkerCarriesItsName)
{
    const std::multiset<std::string> before = threadNames();
    for (const char *name : {"reader", "reader-channel", "video", "audio", "presenter", "sound"})
        EXPECT_EQ(before.count(name), 0u) << name << " before Play: " << describe(before);
    // With the reader process (the default) the reader thread is that process's; here its
    // channel thread takes what it sends.
    const bool readerProcess = !engine::readerProgram().isEmpty();

    play("plain");
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    if (GetParam().sdl && control->engine()->audioOutputName().isEmpty())
        GTEST_SKIP() << "SDL opened no device here; the paced output stands in";
    std::multiset<std::string> names;
    // SDL's thread takes its name at its first callback, which may come a moment after the picture.
    eventually([&] {
        names = threadNames();
        return names.count("sound") == 1;
    }, 5s);
    for (const char *name : {readerProcess ? "reader-channel" : "reader", "video", "audio", "presenter", "sound"})
        EXPECT_EQ(names.count(name), 1u) << name << ": " << describe(names);
    if (readerProcess) {
        const std::multiset<std::string> reader = childThreadNames();
        EXPECT_EQ(reader.count("reader"), 1u) << "the reader process: " << describe(reader);
    }

    control->Stop();
    control.reset();
    EXPECT_TRUE(eventually([&] { return threadNames().count("video") == 0; })) << "the workers end with the engine";
}

INSTANTIATE_TEST_SUITE_P(EachOutput, WorkerThreadNames, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputRow> &info) { return std::string(info.param.name); });

namespace {

enum class When { FirstPicture, ChapterJump };

struct FailureRow {
    const char *name;
    When when;
    std::function<void()> fault; // thrown on the decoder's thread
    const char *line;            // what the video area says
};

void PrintTo(const FailureRow &row, std::ostream *out) { *out << row.name; }

const FailureRow kFailures[] = {
    {"DecoderCannotOpenAtTheFirstPicture", When::FirstPicture,
     [] { throw DvdError("Cannot open the video decoder: Invalid argument"); },
     "Video decoding failed (Cannot open the video decoder: Invalid argument); playback stopped"},
    {"OutOfMemoryAtAChapterJump", When::ChapterJump, [] { throw DvdError("Out of memory for the video decoder"); },
     "Video decoding failed (Out of memory for the video decoder); playback stopped"},
    {"SomethingNotAnExceptionAtAChapterJump", When::ChapterJump, [] { throw 7; },
     "Video decoding failed; playback stopped"},
};

class VideoDecoderFailure : public PlayingControl, public ::testing::WithParamInterface<FailureRow> {
protected:
    void adjust(DvdEngineControl::Options &options) override
    {
        options.videoDecoderFault = [this] {
            if (armed)
                GetParam().fault();
        };
    }

    std::atomic<bool> armed{false};
};

} // namespace

TEST_P(VideoDecoderFailure, EndsPlaybackWithTheReasonInWords)
{
    const FailureRow &row = GetParam();
    armed = row.when == When::FirstPicture;
    play("plain");
    if (row.when == When::ChapterJump) {
        ASSERT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
        armed = true;
        control->PlayChapterInTitle(1, 2);
    }
    ASSERT_TRUE(eventually([&] { return !control->engine(); })) << "playback ends";
    EXPECT_EQ(control->errorLine(), QString::fromUtf8(row.line));
    EXPECT_THROW(control->CurrentTitle(), DvdError) << "nothing plays";
    // The line is drawn on the video area, light on black.
    EXPECT_TRUE(showsALineOnBlack());

    // The next Play plays the disc from its start (the fault is gone) and clears the line.
    armed = false;
    control->Play();
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour)) << "Play plays again";
    EXPECT_TRUE(control->errorLine().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachFailure, VideoDecoderFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureRow> &info) { return std::string(info.param.name); });

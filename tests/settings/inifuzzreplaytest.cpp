// Replays the fuzzer's seed inputs and every input it ever found through the same round-trip
// check, so that a fixed fault stays fixed in the normal test run.

#include "tests/fuzz/iniroundtrip.h"
#include "tests/settings/tempini.h"

#include <QDirIterator>

#include <algorithm>
#include <cctype>

namespace {

std::vector<std::string> fuzzInputs()
{
    std::vector<std::string> paths;
    for (const char *folder : {CORDALUNE_FUZZ_DIR "/seeds", CORDALUNE_FUZZ_DIR "/regressions"}) {
        QDirIterator it(QString::fromUtf8(folder), QDir::Files);
        while (it.hasNext())
            paths.push_back(it.next().toStdString());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class IniFuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(IniFuzzReplay, KeepsEveryPromise)
{
    QFile input(QString::fromStdString(GetParam()));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    TempIni ini;
    EXPECT_EQ(checkIniRoundTrip(input.readAll(), ini.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, IniFuzzReplay, ::testing::ValuesIn(fuzzInputs()), [](const auto &info) {
    std::string name = QFileInfo(QString::fromStdString(info.param)).dir().dirName().toStdString() + "_"
                       + QFileInfo(QString::fromStdString(info.param)).fileName().toStdString();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(IniFuzzReplayInputs, ArePresent)
{
    EXPECT_FALSE(fuzzInputs().empty()) << "no inputs under " CORDALUNE_FUZZ_DIR;
}

} // namespace

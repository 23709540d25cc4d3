// Captions of audio and subpicture streams.

#include "dvd/engine/languagenames.h"
#include "dvd/engine/streamdescription.h"

#include <gtest/gtest.h>

using engine::AudioAttributes;
using engine::AudioCoding;

// One row pairs a raw language code with the name expected for it. Both are plain C strings, which
// the test turns into QStrings as Latin-1 before comparing.
struct LanguageCase {
    const char *code;
    const char *name;
};

class LanguageNames : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageNames, NameOfCode)
{
    EXPECT_EQ(engine::languageName(QString::fromLatin1(GetParam().code)), QString::fromLatin1(GetParam().name));
}

// The last rows separate two fallbacks: a code without a known name comes back as it was written,
// while an empty or blank code becomes "Unknown".
INSTANTIATE_TEST_SUITE_P(Codes, LanguageNames,
                         ::testing::Values(LanguageCase{"en", "English"}, LanguageCase{"fr", "French"},
                                           LanguageCase{"ja", "Japanese"}, LanguageCase{"de", "German"},
                                           LanguageCase{"aa", "Afar"}, LanguageCase{"zu", "Zulu"},
                                           LanguageCase{"JA", "Japanese"}, // discs write either case
                                           LanguageCase{"iw", "Hebrew"},   // withdrawn code, still on discs
                                           LanguageCase{"qq", "qq"},       // no name: the code itself
                                           LanguageCase{"", "Unknown"}, LanguageCase{"  ", "Unknown"}));

// The attributes are filled in order with the coding, the channel count and the language code, so
// {Ac3, 6, "en"} is six-channel AC-3 in English.
struct AudioCase {
    AudioAttributes attributes;
    bool withFormat;
    const char *caption;
};

class AudioCaptions : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioCaptions, Caption)
{
    EXPECT_EQ(engine::describeAudio(GetParam().attributes, GetParam().withFormat), QString::fromLatin1(GetParam().caption));
}

// Six and eight channels are captioned with one split off, as 5.1 and 7.1, while one and two
// become 1.0 and 2.0. Both MPEG codings share one label, and without the format the bracketed part
// goes.
INSTANTIATE_TEST_SUITE_P(
    Streams, AudioCaptions,
    ::testing::Values(AudioCase{{AudioCoding::Ac3, 6, "en"}, true, "English (AC-3 5.1)"},
                      AudioCase{{AudioCoding::Ac3, 6, "en"}, false, "English"},
                      AudioCase{{AudioCoding::Mpeg1, 2, "fr"}, true, "French (MPEG 2.0)"},
                      AudioCase{{AudioCoding::Mpeg2, 8, "fr"}, true, "French (MPEG 7.1)"},
                      AudioCase{{AudioCoding::Lpcm, 2, "ja"}, true, "Japanese (LPCM 2.0)"},
                      AudioCase{{AudioCoding::Dts, 6, ""}, true, "Unknown (DTS 5.1)"},
                      AudioCase{{AudioCoding::Ac3, 1, "xx"}, true, "xx (AC-3 1.0)"}));

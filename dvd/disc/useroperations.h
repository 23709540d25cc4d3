#pragma once
// DVD-Video user operations: the numbers 0..24 that discs and the control's OperationAllowed use,
// and libdvdread's user_ops_t, which holds them as named bit fields.
//
// Always go through the field names. libdvdread fills user_ops_t field by field from the disc's
// big-endian word, so the raw 32-bit value of the struct depends on the compiler's bit-field
// layout (on x86-64 GCC operation n sits at bit 31 - n); `raw & (1 << n)` is wrong there.

#include <dvdread/ifo_types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dvd {

enum class UserOperation : int {
    TitleOrTimePlay = 0,
    ChapterSearchOrPlay = 1,
    TitlePlay = 2,
    Stop = 3,
    GoUp = 4,
    TimeOrChapterSearch = 5,
    PrevOrTopProgramSearch = 6,
    NextProgramSearch = 7,
    ForwardScan = 8,
    BackwardScan = 9,
    TitleMenuCall = 10,
    RootMenuCall = 11,
    SubpictureMenuCall = 12,
    AudioMenuCall = 13,
    AngleMenuCall = 14,
    ChapterMenuCall = 15,
    Resume = 16,
    ButtonSelectOrActivate = 17,
    StillOff = 18,
    PauseOn = 19,
    AudioStreamChange = 20,
    SubpictureStreamChange = 21,
    AngleChange = 22,
    KaraokeAudioModeChange = 23,
    VideoPresentationModeChange = 24,
};

constexpr int kUserOperationCount = 25;

constexpr bool isUserOperation(int op) { return op >= 0 && op < kUserOperationCount; }

// True when the mask forbids operation op. Numbers outside 0..24 are never prohibited: no disc
// can forbid an operation that does not exist.
bool prohibited(const user_ops_t &ops, int op);
inline bool prohibited(const user_ops_t &ops, UserOperation op) { return prohibited(ops, int(op)); }

// Sets or clears one operation by number; numbers outside 0..24 are ignored.
void setProhibited(user_ops_t &ops, int op, bool isProhibited = true);

// What applies at a moment: an operation is prohibited when the program chain or the current
// navigation packet forbids it (libdvdnav's dvdnav_get_restrictions already returns this union).
user_ops_t combined(const user_ops_t &pgc, const user_ops_t &nav);

// The disc's own word: bit n = operation n (the value of the four big-endian bytes at PGC +0x08
// or PCI +0x08). Bits 25..31 are reserved and dropped.
std::uint32_t toDiscWord(const user_ops_t &ops);
user_ops_t fromDiscWord(std::uint32_t word);

// The menu-call operation for a menu id 2..7 (title .. chapter): id + 8; -1 for other ids.
int menuCallOperation(int menuId);

// Short English name for messages ("audio stream change"); "unknown operation" otherwise.
const char *userOperationName(int op);

// The DvdError text when the disc prohibits op now ("the disc prohibits title play here"), or
// nothing when it may go ahead.
std::optional<std::string> refuseOperation(const user_ops_t &ops, UserOperation op);

// The operation that guards each control call, so the engine refuses what the disc forbids:
//   PlayTitle                      TitlePlay (2)
//   PlayChapterInTitle, same title TimeOrChapterSearch (5); another title ChapterSearchOrPlay (1)
//   Stop                           Stop (3)
//   ShowMenu(id)                   menuCallOperation(id) (10..15)
//   resume after pause             Resume (16); pause PauseOn (19)
//   menu buttons                   ButtonSelectOrActivate (17)
//   audio / subpicture / angle     AudioStreamChange (20) / SubpictureStreamChange (21, also
//                                  turning the display on or off) / AngleChange (22)
constexpr UserOperation chapterPlayOperation(bool sameTitle)
{
    return sameTitle ? UserOperation::TimeOrChapterSearch : UserOperation::ChapterSearchOrPlay;
}

} // namespace dvd

/*
 * Translates between numbered user operations, libdvdread's named bit fields and the disc's 32-bit
 * word, and turns a forbidden operation into a message. Two private switches, one reading and one
 * writing, are where the bit fields are touched; the public functions range-check or loop over
 * operation numbers and then go through them. Masks are merged by converting both to words, OR-ing
 * those and converting back. No mutable state is kept, so results depend on the arguments alone.
 */
#include "dvd/disc/useroperations.h"

namespace dvd {

namespace {

// Bit fields cannot be addressed, so one switch reads and writes them by name. Keep the two in
// the same order as the enum.
bool field(const user_ops_t &o, int op)
{
    // The cast is valid for any int because the enum's underlying type is fixed, so a number
    // outside 0..24 matches no case and reaches the false at the end.
    switch (static_cast<UserOperation>(op)) {
    case UserOperation::TitleOrTimePlay: return o.title_or_time_play;
    case UserOperation::ChapterSearchOrPlay: return o.chapter_search_or_play;
    case UserOperation::TitlePlay: return o.title_play;
    case UserOperation::Stop: return o.stop;
    case UserOperation::GoUp: return o.go_up;
    case UserOperation::TimeOrChapterSearch: return o.time_or_chapter_search;
    case UserOperation::PrevOrTopProgramSearch: return o.prev_or_top_pg_search;
    case UserOperation::NextProgramSearch: return o.next_pg_search;
    case UserOperation::ForwardScan: return o.forward_scan;
    case UserOperation::BackwardScan: return o.backward_scan;
    case UserOperation::TitleMenuCall: return o.title_menu_call;
    case UserOperation::RootMenuCall: return o.root_menu_call;
    case UserOperation::SubpictureMenuCall: return o.subpic_menu_call;
    case UserOperation::AudioMenuCall: return o.audio_menu_call;
    case UserOperation::AngleMenuCall: return o.angle_menu_call;
    case UserOperation::ChapterMenuCall: return o.chapter_menu_call;
    case UserOperation::Resume: return o.resume;
    case UserOperation::ButtonSelectOrActivate: return o.button_select_or_activate;
    case UserOperation::StillOff: return o.still_off;
    case UserOperation::PauseOn: return o.pause_on;
    case UserOperation::AudioStreamChange: return o.audio_stream_change;
    case UserOperation::SubpictureStreamChange: return o.subpic_stream_change;
    case UserOperation::AngleChange: return o.angle_change;
    case UserOperation::KaraokeAudioModeChange: return o.karaoke_audio_pres_mode_change;
    case UserOperation::VideoPresentationModeChange: return o.video_pres_mode_change;
    }
    return false;
}

void setField(user_ops_t &o, int op, unsigned v)
{
    // The breaks matter: without them, writing operation 2 would also overwrite the fields listed
    // below it. There is no default, so an unknown number changes nothing and a compiler can warn
    // about an enumerator left out.
    switch (static_cast<UserOperation>(op)) {
    case UserOperation::TitleOrTimePlay: o.title_or_time_play = v; break;
    case UserOperation::ChapterSearchOrPlay: o.chapter_search_or_play = v; break;
    case UserOperation::TitlePlay: o.title_play = v; break;
    case UserOperation::Stop: o.stop = v; break;
    case UserOperation::GoUp: o.go_up = v; break;
    case UserOperation::TimeOrChapterSearch: o.time_or_chapter_search = v; break;
    case UserOperation::PrevOrTopProgramSearch: o.prev_or_top_pg_search = v; break;
    case UserOperation::NextProgramSearch: o.next_pg_search = v; break;
    case UserOperation::ForwardScan: o.forward_scan = v; break;
    case UserOperation::BackwardScan: o.backward_scan = v; break;
    case UserOperation::TitleMenuCall: o.title_menu_call = v; break;
    case UserOperation::RootMenuCall: o.root_menu_call = v; break;
    case UserOperation::SubpictureMenuCall: o.subpic_menu_call = v; break;
    case UserOperation::AudioMenuCall: o.audio_menu_call = v; break;
    case UserOperation::AngleMenuCall: o.angle_menu_call = v; break;
    case UserOperation::ChapterMenuCall: o.chapter_menu_call = v; break;
    case UserOperation::Resume: o.resume = v; break;
    case UserOperation::ButtonSelectOrActivate: o.button_select_or_activate = v; break;
    case UserOperation::StillOff: o.still_off = v; break;
    case UserOperation::PauseOn: o.pause_on = v; break;
    case UserOperation::AudioStreamChange: o.audio_stream_change = v; break;
    case UserOperation::SubpictureStreamChange: o.subpic_stream_change = v; break;
    case UserOperation::AngleChange: o.angle_change = v; break;
    case UserOperation::KaraokeAudioModeChange: o.karaoke_audio_pres_mode_change = v; break;
    case UserOperation::VideoPresentationModeChange: o.video_pres_mode_change = v; break;
    }
}

} // namespace

bool prohibited(const user_ops_t &ops, int op)
{
    // The range test comes first, so -1 or 25 answers false without reaching the switch.
    return isUserOperation(op) && field(ops, op);
}

void setProhibited(user_ops_t &ops, int op, bool isProhibited)
{
    if (isUserOperation(op))
        setField(ops, op, isProhibited ? 1u : 0u);
}

user_ops_t combined(const user_ops_t &pgc, const user_ops_t &nav)
{
    // Works on words because bit fields cannot be OR-ed as a group: title play (bit 2, 0x4) from
    // the chain and stop (bit 3, 0x8) from the packet give 0xC, which forbids both.
    return fromDiscWord(toDiscWord(pgc) | toDiscWord(nav));
}

std::uint32_t toDiscWord(const user_ops_t &ops)
{
    std::uint32_t word = 0;
    // Builds the word from operation numbers instead of copying the struct's memory, so operation
    // 2 lands on bit 2 whatever the bit-field layout.
    for (int op = 0; op < kUserOperationCount; ++op)
        if (field(ops, op))
            word |= std::uint32_t(1) << op;
    return word;
}

user_ops_t fromDiscWord(std::uint32_t word)
{
    // Zeroing first covers the reserved fields, which the loop does not write; that is how bits
    // 25..31 of the word are dropped.
    user_ops_t ops{};
    for (int op = 0; op < kUserOperationCount; ++op)
        setField(ops, op, (word >> op) & 1u);
    return ops;
}

int menuCallOperation(int menuId)
{
    // Relies on menu ids 2..7 and operations 10..15 running in the same order: id 3 (root) gives
    // 11, RootMenuCall. The -1 is itself no operation number, so prohibited() answers false for
    // it.
    return menuId >= 2 && menuId <= 7 ? menuId + 8 : -1;
}

const char *userOperationName(int op)
{
    // Indexed by operation number, so the order must follow the enum. The fixed size rejects an
    // extra entry at compile time, but a missing one would leave a null pointer at the end.
    static const char *const names[kUserOperationCount] = {
        "title or time play", "chapter search or play", "title play", "stop", "go up",
        "time or chapter search", "previous or top program search", "next program search",
        "forward scan", "backward scan", "title menu call", "root menu call",
        "subpicture menu call", "audio menu call", "angle menu call", "chapter menu call",
        "resume", "button select or activate", "still off", "pause",
        "audio stream change", "subpicture stream change", "angle change",
        "karaoke audio mode change", "video presentation mode change",
    };
    return isUserOperation(op) ? names[op] : "unknown operation";
}

std::optional<std::string> refuseOperation(const user_ops_t &ops, UserOperation op)
{
    if (!prohibited(ops, op))
        return std::nullopt;
    // PauseOn gives "the disc prohibits pause here". The first operand has to be a std::string,
    // since two char pointers cannot be added.
    return std::string("the disc prohibits ") + userOperationName(int(op)) + " here";
}

} // namespace dvd

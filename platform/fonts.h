#pragma once
// The windows' font is asked for by its name; machines without it get these substitutes.

namespace platform {

// Registers substitutes for "ＭＳ Ｐゴシック" (IPAPGothic, then Noto Sans CJK JP). Call once
// after the application object exists.
void registerFontSubstitutes();

} // namespace platform

#pragma once
// English names of the two-letter language codes that DVDs carry, for audio and subpicture
// stream captions.

#include <QString>

namespace engine {

// "en" gives "English"; a code without a name gives the code itself; an empty code "Unknown".
QString languageName(const QString &code);

} // namespace engine

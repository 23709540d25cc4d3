/*
 * Adds fallback families to Qt's application-wide substitution table, in order of preference.
 */
#include "platform/fonts.h"

#include <QFont>
#include <QStringList>

namespace platform {

void registerFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

} // namespace platform

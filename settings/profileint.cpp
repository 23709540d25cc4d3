/*
 * Turns settings text into an int by choosing a hexadecimal or decimal parser from the prefix;
 * both work digit by digit in a 64-bit accumulator and give nothing at the first bad character or
 * excess.
 */
#include "settings/profileint.h"

#include <cstdint>
#include <limits>

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<int> parseHex(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // The check after each digit keeps value below 2^32 between rounds, so this step stays
        // under 2^36 and cannot wrap, however many digits follow.
        value = value * 16 + uint64_t(d);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<int>(static_cast<uint32_t>(value));
}

std::optional<int> parseDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" converts, while "2147483648" exceeds
    // the limit of 2147483647.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    int64_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}
} // namespace

std::optional<int> parseProfileInteger(const QString &text)
{
    QStringView view(text);
    // "0x" alone falls through to parseDecimal, which stops at the x.
    if (view.size() > 2 && view[0] == u'0' && (view[1] == u'x' || view[1] == u'X'))
        return parseHex(view.sliced(2));
    if (!view.isEmpty() && view[0] == u'$')
        return parseHex(view.sliced(1));
    return parseDecimal(view);
}

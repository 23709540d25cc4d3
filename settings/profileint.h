#pragma once
// The integer reading of a settings value.
//
// The whole text must convert, or there is no number: an optional sign and decimal digits within
// the int range, or "$" and hexadecimal digits read as a 32-bit pattern ("$FFFFFFFF" is -1). Text
// longer than two characters that starts with "0x" or "0X" is read as if that prefix were "$".
// Partly numeric text ("12abc"), an empty text and a sign before "$" do not convert.

#include <QString>
#include <optional>

std::optional<int> parseProfileInteger(const QString &text);

#pragma once

#include <string>
#include <string_view>

namespace SlateUtf8
{
inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Code points of UTF-8 text; each invalid sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF) becomes one U+FFFD per maximal invalid part.
std::u32string Decode(std::string_view Text);
// UTF-8 of code points; a surrogate or a value past U+10FFFF is written as U+FFFD.
std::string Encode(std::u32string_view Chars);
// C0 controls, DEL and C1 controls.
inline bool IsControl(char32_t C) { return C < 0x20 || (C >= 0x7F && C <= 0x9F); }
inline bool IsValidScalar(char32_t C) { return C <= 0x10FFFF && (C < 0xD800 || C > 0xDFFF); }
// Text from outside a one-line box: invalid UTF-8 replaced, tabs and line breaks as spaces, other
// control characters dropped.
std::u32string CleanSingleLine(std::string_view Text);
} // namespace SlateUtf8

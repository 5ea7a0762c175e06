/*
 * Converts between UTF-8 bytes and code points and prepares pasted or typed text for a one-line
 * box. Decode walks the bytes once, picking a length and a second-byte range from the lead byte.
 * Encode goes the other way and picks one to four bytes by the size of the value. CleanSingleLine
 * runs on Decode's output, so it filters whole code points rather than bytes.
 */
#include "SlateUtf8.h"

namespace SlateUtf8
{
std::u32string Decode(std::string_view Text)
{
	std::u32string Out;
	Out.reserve(Text.size());
	const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
	const size_t N = Text.size();
	size_t I = 0;
	while (I < N)
	{
		const unsigned char B = P[I];
		if (B < 0x80)
		{
			Out.push_back(B);
			++I;
			continue;
		}
		int32_t Need = 0;
		char32_t C = 0;
		// The allowed range of the second byte keeps out overlong forms, surrogates and values past U+10FFFF.
		unsigned char Lo = 0x80, Hi = 0xBF;
		if (B >= 0xC2 && B <= 0xDF) { Need = 1; C = B & 0x1F; }
		else if (B == 0xE0) { Need = 2; C = B & 0x0F; Lo = 0xA0; }
		else if (B >= 0xE1 && B <= 0xEC) { Need = 2; C = B & 0x0F; }
		else if (B == 0xED) { Need = 2; C = B & 0x0F; Hi = 0x9F; }
		else if (B >= 0xEE && B <= 0xEF) { Need = 2; C = B & 0x0F; }
		else if (B == 0xF0) { Need = 3; C = B & 0x07; Lo = 0x90; }
		else if (B >= 0xF1 && B <= 0xF3) { Need = 3; C = B & 0x07; }
		else if (B == 0xF4) { Need = 3; C = B & 0x07; Hi = 0x8F; }
		else
		{
			// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence, so each one is replaced
			// on its own.
			Out.push_back(ReplacementCharacter);
			++I;
			continue;
		}
		size_t J = I + 1;
		bool bValid = true;
		for (int32_t K = 0; K < Need; ++K, ++J)
		{
			const unsigned char Lower = K == 0 ? Lo : 0x80;
			const unsigned char Upper = K == 0 ? Hi : 0xBF;
			if (J >= N || P[J] < Lower || P[J] > Upper)
			{
				bValid = false;
				break;
			}
			// Each continuation byte adds six bits: C3 A9 starts with C = 3 and gives (3 << 6) |
			// 0x29 = 0xE9.
			C = (C << 6) | (P[J] & 0x3F);
		}
		Out.push_back(bValid ? C : ReplacementCharacter);
		// J rests on the byte that failed, which is then read again as a possible start: E2 82 41
		// gives one U+FFFD and then 'A'. J is at least I + 1, so the loop moves on even when the
		// second byte is wrong.
		I = J;
	}
	return Out;
}

std::string Encode(std::u32string_view Chars)
{
	std::string Out;
	Out.reserve(Chars.size());
	for (char32_t C : Chars)
	{
		if (!IsValidScalar(C))
		{
			C = ReplacementCharacter;
		}
		if (C < 0x80)
		{
			Out.push_back(char(C));
		}
		else if (C < 0x800)
		{
			Out.push_back(char(0xC0 | (C >> 6)));
			Out.push_back(char(0x80 | (C & 0x3F)));
		}
		else if (C < 0x10000)
		{
			Out.push_back(char(0xE0 | (C >> 12)));
			Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
			Out.push_back(char(0x80 | (C & 0x3F)));
		}
		else
		{
			Out.push_back(char(0xF0 | (C >> 18)));
			Out.push_back(char(0x80 | ((C >> 12) & 0x3F)));
			Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
			Out.push_back(char(0x80 | (C & 0x3F)));
		}
	}
	return Out;
}

std::u32string CleanSingleLine(std::string_view Text)
{
	std::u32string Out;
	for (char32_t C : Decode(Text))
	{
		// This test must come before IsControl, which would drop these three as well. CR LF
		// becomes two spaces.
		if (C == '\t' || C == '\n' || C == '\r')
		{
			Out.push_back(' ');
		}
		else if (!IsControl(C))
		{
			Out.push_back(C);
		}
	}
	return Out;
}
} // namespace SlateUtf8

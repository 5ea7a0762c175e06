/*
 * Implements a printf-style formatter over typed arguments, and the searching, slicing, splitting
 * and comparing of byte strings. Format walks the format text, builds a cleaned specification for
 * each conversion and hands it with the next argument to AppendFormatted, which calls the C
 * formatter with a matching type. The string methods work on Data one byte at a time: MatchAt is
 * the shared comparison under prefix, suffix, search and replace, and Find feeds Split. Slicing
 * clamps its ranges instead of failing, and the C-string helpers do the number parsing and the
 * case-blind ordering.
 */
#include "Containers/UnrealString.h"

#include "UObject/NameTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace BmFormat
{
// Text prints as itself only under %s; a numeric conversion such as %d reads it as 0.
FArg MakeArg(const FString& Value)
{
	FArg A;
	A.Kind = FArg::EKind::Text;
	A.Text = Value.ToStdString();
	return A;
}

FArg MakeArg(const FName& Value)
{
	FArg A;
	A.Kind = FArg::EKind::Text;
	A.Text = Value.ToString().ToStdString();
	return A;
}

namespace
{
// Appends one argument to Out. Spec holds the percent sign, flags, width and precision, without
// length modifier or conversion letter. Numbers go through the fixed Buffer, while %s takes a path
// of its own with no length limit.
void AppendFormatted(std::string& Out, const std::string& Spec, const FArg* Arg, char Conversion)
{
	char Buffer[512];
	int Written = 0;
	// The stored Kind decides which field is read, not the conversion letter, so a mismatch
	// converts the value: the integer 3 under %f prints 3.000000, and 2.9 under %d prints 2.
	auto AsDouble = [Arg]() -> double
	{
		switch (Arg->Kind)
		{
		case FArg::EKind::Double: return Arg->Double;
		case FArg::EKind::Unsigned: return static_cast<double>(Arg->Unsigned);
		case FArg::EKind::Signed: return static_cast<double>(Arg->Signed);
		default: return 0.0;
		}
	};
	auto AsSigned = [Arg]() -> long long
	{
		switch (Arg->Kind)
		{
		case FArg::EKind::Signed: return Arg->Signed;
		case FArg::EKind::Unsigned: return static_cast<long long>(Arg->Unsigned);
		case FArg::EKind::Double:
		{
			const double D = Arg->Double;
			// NaN fails to equal itself. It and values beyond the 64-bit range are settled before
			// the cast, which is undefined for them.
			if (!(D == D)) return 0;
			if (D >= 9.2233720368547758e18) return INT64_MAX;
			if (D <= -9.2233720368547758e18) return INT64_MIN;
			return static_cast<long long>(D);
		}
		default: return 0;
		}
	};
	switch (Conversion)
	{
	case 'd':
	case 'i':
	case 'u':
	case 'x':
	case 'X':
	case 'o':
	case 'c':
	{
		std::string Full = Spec;
		if (Conversion == 'c')
		{
			Full += 'c';
			Written = std::snprintf(Buffer, sizeof(Buffer), Full.c_str(), static_cast<int>(AsSigned()));
		}
		else
		{
			// The values passed below are 64 bits wide, so the specification must say so: "%5d"
			// arrives as "%5" and becomes "%5lld".
			Full += "ll";
			Full += Conversion;
			if (Conversion == 'd' || Conversion == 'i')
			{
				Written = std::snprintf(Buffer, sizeof(Buffer), Full.c_str(), AsSigned());
			}
			else
			{
				const unsigned long long U = Arg->Kind == FArg::EKind::Unsigned ? Arg->Unsigned : static_cast<unsigned long long>(AsSigned());
				Written = std::snprintf(Buffer, sizeof(Buffer), Full.c_str(), U);
			}
		}
		break;
	}
	case 'f':
	case 'F':
	case 'e':
	case 'E':
	case 'g':
	case 'G':
	{
		const std::string Full = Spec + Conversion;
		Written = std::snprintf(Buffer, sizeof(Buffer), Full.c_str(), AsDouble());
		break;
	}
	case 's':
	{
		std::string Text;
		switch (Arg->Kind)
		{
		case FArg::EKind::Text: Text = Arg->Text; break;
		case FArg::EKind::Double: Text = FString::SanitizeFloat(Arg->Double).ToStdString(); break;
		case FArg::EKind::Unsigned: Text = std::to_string(Arg->Unsigned); break;
		case FArg::EKind::Signed: Text = std::to_string(Arg->Signed); break;
		case FArg::EKind::Pointer: Text = Arg->Pointer ? "(ptr)" : "(null)"; break;
		}
		// A bare %s appends the whole string directly, including embedded zero bytes; the C
		// formatter below would stop at the first one.
		if (Spec == "%")
		{
			Out += Text;
			return;
		}
		const std::string Full = Spec + 's';
		// The first call only measures, so padded text longer than Buffer is not cut.
		const int Needed = std::snprintf(nullptr, 0, Full.c_str(), Text.c_str());
		if (Needed > 0)
		{
			std::string Tmp(static_cast<size_t>(Needed) + 1, '\0');
			std::snprintf(Tmp.data(), Tmp.size(), Full.c_str(), Text.c_str());
			Tmp.resize(static_cast<size_t>(Needed));
			Out += Tmp;
		}
		return;
	}
	case 'p':
		Written = std::snprintf(Buffer, sizeof(Buffer), "%p", Arg->Pointer);
		break;
	default:
		// An unknown conversion prints nothing, though Format has already used up its argument.
		return;
	}
	if (Written > 0)
	{
		// snprintf returns the length it wanted, not what it stored. A width of 600 returns 600,
		// but only the 511 characters that fit before the terminator are appended.
		Out.append(Buffer, static_cast<size_t>(Written < static_cast<int>(sizeof(Buffer)) ? Written : static_cast<int>(sizeof(Buffer)) - 1));
	}
}
} // namespace

// Arguments are used strictly in order. When they run out, the remaining conversions print nothing
// while the literal text around them is still copied; a null Fmt gives an empty string.
std::string Format(const char* Fmt, const FArg* Args, int32 NumArgs)
{
	std::string Out;
	if (!Fmt)
	{
		return Out;
	}
	int32 NextArg = 0;
	for (const char* P = Fmt; *P; ++P)
	{
		if (*P != '%')
		{
			Out += *P;
			continue;
		}
		if (P[1] == '%')
		{
			Out += '%';
			++P;
			continue;
		}
		// Flags, width and precision pass through to the C formatter; length modifiers are ours to choose.
		std::string Spec = "%";
		const char* Q = P + 1;
		while (*Q && std::strchr("-+ #0", *Q))
		{
			Spec += *Q++;
		}
		while (*Q && (FChar::IsDigit(*Q) || *Q == '*' || *Q == '.'))
		{
			if (*Q == '*')
			{
				// A '*' width or precision takes the next argument; it is written into the spec so that the
				// C formatter never looks for an argument it was not given.
				const FArg* Star = NextArg < NumArgs ? &Args[NextArg++] : nullptr;
				// An unsigned value is capped before the cast, as a huge one could otherwise turn
				// negative and be taken for a left-justified width.
				int64 Value = !Star ? 0 : (Star->Kind == FArg::EKind::Unsigned ? static_cast<int64>(Star->Unsigned > 256 ? 256 : Star->Unsigned) : Star->Signed);
				Value = Value < -256 ? -256 : (Value > 256 ? 256 : Value);
				// A point just before the star means a precision. For example, -1 turns "%8." back
				// into "%8", while a width of -5 turns "%" into "%-5".
				const bool bPrecision = Spec.back() == '.';
				if (Value < 0 && bPrecision)
				{
					// A negative precision counts as none.
					Spec.pop_back();
				}
				else
				{
					// A negative width is a left-justified one.
					Spec += (Value < 0 ? "-" : "") + std::to_string(Value < 0 ? -Value : Value);
				}
				++Q;
				continue;
			}
			Spec += *Q++;
		}
		// Length modifiers are skipped because AppendFormatted picks the size from the argument
		// itself.
		while (*Q && std::strchr("hlLqjzt", *Q))
		{
			++Q;
		}
		// A specification cut off by the end of the text is dropped.
		if (!*Q)
		{
			break;
		}
		const char Conversion = *Q;
		if (NextArg < NumArgs)
		{
			AppendFormatted(Out, Spec, &Args[NextArg++], Conversion);
		}
		// P stops on the conversion letter; the loop's own increment steps past it.
		P = Q;
	}
	return Out;
}
} // namespace BmFormat

// FNV-1a over lowered characters, so "Abc" and "abc" hash alike. The cast to uint8 keeps a
// negative char from spreading its sign into the upper bits.
uint32 BmHashIgnoreCase(std::string_view Text)
{
	uint32 Hash = 2166136261u;
	for (char C : Text)
	{
		Hash ^= static_cast<uint8>(FChar::ToLower(C));
		Hash *= 16777619u;
	}
	return Hash;
}

uint32 GetTypeHash(const FString& Text)
{
	return BmHashIgnoreCase(Text.Data);
}

// Prints six decimals, then strips trailing zeros down to MinFractionalDigits: 1.5 goes from
// "1.500000" to "1.5", and 2.0 becomes "2" with a minimum of 0 or "2.0" with a minimum of 1.
FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	char Buffer[400];
	std::snprintf(Buffer, sizeof(Buffer), "%f", Value);
	std::string Text = Buffer;
	const size_t Point = Text.find('.');
	// Infinities and NaN print without a point and are returned as they are.
	if (Point == std::string::npos)
	{
		return FString(Text);
	}
	size_t End = Text.size();
	const size_t MinEnd = Point + 1 + static_cast<size_t>(MinFractionalDigits < 0 ? 0 : MinFractionalDigits);
	while (End > MinEnd && Text[End - 1] == '0')
	{
		--End;
	}
	if (End == Point + 1)
	{
		End = Point;
	}
	Text.resize(End);
	// A tiny negative such as -0.0000001 rounds to "-0.000000" and is stripped to "-0", so the
	// sign is removed here.
	if (Text == "-0")
	{
		Text = "0";
	}
	return FString(Text);
}

FString FString::Join(const TArray<FString>& Items, const char* Separator)
{
	std::string Out;
	for (int32 i = 0; i < Items.Num(); ++i)
	{
		if (i > 0)
		{
			Out += Separator;
		}
		Out += Items[i].Data;
	}
	return FString(std::move(Out));
}

// Joins two path parts with one separator at the seam: "a" and "b", "a/" and "b", or "a/" and "/b"
// all give "a/b". An empty side returns the other unchanged, which also makes back() and front()
// valid below.
FString operator/(const FString& A, const FString& B)
{
	if (A.IsEmpty())
	{
		return B;
	}
	if (B.IsEmpty())
	{
		return A;
	}
	std::string Out = A.Data;
	const bool bASlash = Out.back() == '/' || Out.back() == '\\';
	const bool bBSlash = B.Data.front() == '/' || B.Data.front() == '\\';
	if (bASlash && bBSlash)
	{
		Out += B.Data.substr(1);
	}
	else if (bASlash || bBSlash)
	{
		Out += B.Data;
	}
	else
	{
		Out += '/';
		Out += B.Data;
	}
	return FString(std::move(Out));
}

bool FString::Equals(const FString& Other, ESearchCase::Type Case) const
{
	// Equal lengths are what let the loop below index both strings with one counter.
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	if (Case == ESearchCase::CaseSensitive)
	{
		return Data == Other.Data;
	}
	for (size_t i = 0; i < Data.size(); ++i)
	{
		if (FChar::ToLower(Data[i]) != FChar::ToLower(Other.Data[i]))
		{
			return false;
		}
	}
	return true;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type Case) const
{
	if (Case == ESearchCase::CaseSensitive)
	{
		const int R = Data.compare(Other.Data);
		return R < 0 ? -1 : (R > 0 ? 1 : 0);
	}
	// This route stops at the first zero byte, unlike the case-sensitive one, which compares the
	// full length.
	return FCString::Stricmp(Data.c_str(), Other.Data.c_str());
}

namespace
{
bool CharsEqual(char A, char B, ESearchCase::Type Case)
{
	return Case == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
}

// Tells whether Needle stands in Hay at offset At. A needle that would run past the end is no
// match, and an empty one matches.
bool MatchAt(const std::string& Hay, size_t At, const std::string& Needle, ESearchCase::Type Case)
{
	if (At + Needle.size() > Hay.size())
	{
		return false;
	}
	for (size_t i = 0; i < Needle.size(); ++i)
	{
		if (!CharsEqual(Hay[At + i], Needle[i], Case))
		{
			return false;
		}
	}
	return true;
}
} // namespace

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type Case) const
{
	return MatchAt(Data, 0, Prefix.Data, Case);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type Case) const
{
	// The size test must come first, since the unsigned subtraction would wrap for a suffix longer
	// than the string.
	return Suffix.Data.size() <= Data.size() && MatchAt(Data, Data.size() - Suffix.Data.size(), Suffix.Data, Case);
}

// Returns the offset of the first match in the chosen direction, or INDEX_NONE. Searching from the
// end, StartPosition is where a match must end at the latest: for "abc" in "abcabc", 6 finds
// offset 3, but 5 starts at 5 - 3 = 2 and finds 0.
int32 FString::Find(const FString& Sub, ESearchCase::Type Case, ESearchDir::Type Dir, int32 StartPosition) const
{
	if (Sub.Data.size() > Data.size())
	{
		return INDEX_NONE;
	}
	const int32 LastStart = static_cast<int32>(Data.size() - Sub.Data.size());
	if (Dir == ESearchDir::FromStart)
	{
		for (int32 i = StartPosition == INDEX_NONE ? 0 : StartPosition; i <= LastStart; ++i)
		{
			if (i >= 0 && MatchAt(Data, static_cast<size_t>(i), Sub.Data, Case))
			{
				return i;
			}
		}
	}
	else
	{
		int32 First = StartPosition == INDEX_NONE ? LastStart : StartPosition - static_cast<int32>(Sub.Data.size());
		if (First > LastStart)
		{
			First = LastStart;
		}
		for (int32 i = First; i >= 0; --i)
		{
			if (MatchAt(Data, static_cast<size_t>(i), Sub.Data, Case))
			{
				return i;
			}
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(char Ch, int32& OutIndex) const
{
	const size_t At = Data.find(Ch);
	OutIndex = At == std::string::npos ? INDEX_NONE : static_cast<int32>(At);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(char Ch, int32& OutIndex) const
{
	const size_t At = Data.rfind(Ch);
	OutIndex = At == std::string::npos ? INDEX_NONE : static_cast<int32>(At);
	return OutIndex != INDEX_NONE;
}

FString FString::Left(int32 Count) const
{
	if (Count <= 0)
	{
		return FString();
	}
	return FString(Data.substr(0, static_cast<size_t>(Count)));
}

FString FString::Right(int32 Count) const
{
	if (Count <= 0)
	{
		return FString();
	}
	// Clamped because the start is found by subtraction; substr would throw on a wrapped offset.
	const size_t N = static_cast<size_t>(Count) > Data.size() ? Data.size() : static_cast<size_t>(Count);
	return FString(Data.substr(Data.size() - N));
}

FString FString::LeftChop(int32 Count) const
{
	// A negative Count chops nothing, and one above the length makes Left receive a negative
	// number and return an empty string.
	return Left(Len() - (Count < 0 ? 0 : Count));
}

FString FString::RightChop(int32 Count) const
{
	return Right(Len() - (Count < 0 ? 0 : Count));
}

FString FString::Mid(int32 Start, int32 Count) const
{
	if (Start < 0)
	{
		// The part before the start of the string counts against Count, so Mid(-2, 5) returns the
		// first 3 characters. INT32_MAX stands for "to the end" and is left alone.
		Count = Count == INT32_MAX ? Count : Count + Start;
		Start = 0;
	}
	if (Count <= 0 || Start >= Len())
	{
		return FString();
	}
	return FString(Data.substr(static_cast<size_t>(Start), static_cast<size_t>(Count)));
}

FString FString::ToLower() const
{
	FString Out = *this;
	Out.ToLowerInline();
	return Out;
}

FString FString::ToUpper() const
{
	FString Out = *this;
	Out.ToUpperInline();
	return Out;
}

void FString::ToLowerInline()
{
	for (char& C : Data)
	{
		C = FChar::ToLower(C);
	}
}

void FString::ToUpperInline()
{
	for (char& C : Data)
	{
		C = FChar::ToUpper(C);
	}
}

FString FString::TrimStart() const
{
	size_t i = 0;
	while (i < Data.size() && FChar::IsWhitespace(Data[i]))
	{
		++i;
	}
	return FString(Data.substr(i));
}

FString FString::TrimEnd() const
{
	size_t End = Data.size();
	while (End > 0 && FChar::IsWhitespace(Data[End - 1]))
	{
		--End;
	}
	return FString(Data.substr(0, End));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	// The length test keeps a lone quote from serving as both ends. Only the outer pair is
	// removed.
	if (Data.size() >= 2 && Data.front() == '"' && Data.back() == '"')
	{
		if (bQuotesRemoved)
		{
			*bQuotesRemoved = true;
		}
		return FString(Data.substr(1, Data.size() - 2));
	}
	if (bQuotesRemoved)
	{
		*bQuotesRemoved = false;
	}
	return *this;
}

FString FString::Replace(const char* From, const char* To, ESearchCase::Type Case) const
{
	FString Out = *this;
	Out.ReplaceInline(From, To, Case);
	return Out;
}

int32 FString::ReplaceInline(const char* From, const char* To, ESearchCase::Type Case)
{
	const std::string Needle = From ? From : "";
	const std::string Replacement = To ? To : "";
	// An empty needle would match everywhere without moving i forward, so the loop below would not
	// end.
	if (Needle.empty())
	{
		return 0;
	}
	std::string Out;
	int32 Count = 0;
	size_t i = 0;
	while (i < Data.size())
	{
		// Scanning resumes after the match and does not look at inserted text: replacing "aa" by
		// "b" in "aaa" gives "ba" and a count of 1.
		if (MatchAt(Data, i, Needle, Case))
		{
			Out += Replacement;
			i += Needle.size();
			++Count;
		}
		else
		{
			Out += Data[i++];
		}
	}
	Data = std::move(Out);
	return Count;
}

// Cuts at one occurrence of Separator: "a=b=c" gives "a" and "b=c" from the start, or "a=b" and
// "c" from the end. Without a match the outputs keep their old values; either pointer may be null.
bool FString::Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase::Type Case, ESearchDir::Type Dir) const
{
	const int32 At = Find(Separator, Case, Dir);
	if (At == INDEX_NONE)
	{
		return false;
	}
	if (OutLeft)
	{
		*OutLeft = Left(At);
	}
	if (OutRight)
	{
		*OutRight = Mid(At + Separator.Len());
	}
	return true;
}

// Splits on exact, case-sensitive matches of Delimiter and returns the number of pieces. "a,,b"
// gives three pieces, or two with bCullEmpty. Out loses its earlier contents.
int32 FString::ParseIntoArray(TArray<FString>& Out, const char* Delimiter, bool bCullEmpty) const
{
	Out.Reset();
	const std::string Delim = Delimiter ? Delimiter : "";
	if (Delim.empty())
	{
		if (!bCullEmpty || !Data.empty())
		{
			Out.Add(*this);
		}
		return Out.Num();
	}
	size_t Start = 0;
	while (true)
	{
		const size_t At = Data.find(Delim, Start);
		const std::string Piece = Data.substr(Start, At == std::string::npos ? std::string::npos : At - Start);
		if (!bCullEmpty || !Piece.empty())
		{
			Out.Add(FString(Piece));
		}
		if (At == std::string::npos)
		{
			break;
		}
		// Start may now equal the size, which substr accepts; a trailing delimiter thus yields a
		// last empty piece.
		Start = At + Delim.size();
	}
	return Out.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty) const
{
	Out.Reset();
	std::string Line;
	// One step past the end acts as a closing newline that flushes the last line, so without
	// culling "a\n" gives "a" and an empty line.
	for (size_t i = 0; i <= Data.size(); ++i)
	{
		const bool bEnd = i == Data.size();
		const char C = bEnd ? '\n' : Data[i];
		if (C == '\r' || C == '\n')
		{
			if (!bCullEmpty || !Line.empty())
			{
				Out.Add(FString(Line));
			}
			Line.clear();
			// Skipping the second half of a CR LF pair keeps it from counting as two line ends.
			if (C == '\r' && i + 1 < Data.size() && Data[i + 1] == '\n')
			{
				++i;
			}
		}
		else
		{
			Line += C;
		}
	}
	return Out.Num();
}

bool FString::IsNumeric() const
{
	return FCString::IsNumeric(Data.c_str());
}

bool FString::ToBool() const
{
	static const char* const TrueWords[] = {"true", "yes", "on"};
	static const char* const FalseWords[] = {"false", "no", "off"};
	for (const char* Word : TrueWords)
	{
		if (FCString::Stricmp(Data.c_str(), Word) == 0)
		{
			return true;
		}
	}
	for (const char* Word : FalseWords)
	{
		if (FCString::Stricmp(Data.c_str(), Word) == 0)
		{
			return false;
		}
	}
	// Other text is true when it starts with a non-zero integer: "2x" is true, while "0.5" and
	// plain words are false.
	return FCString::Atoi(Data.c_str()) != 0;
}

int32 FCString::Atoi(const char* Text)
{
	// atoi reads leading blanks, a sign and digits; out-of-range values saturate rather than overflow.
	const int64 Value = Atoi64(Text);
	if (Value > INT32_MAX)
	{
		return INT32_MAX;
	}
	if (Value < INT32_MIN)
	{
		return INT32_MIN;
	}
	return static_cast<int32>(Value);
}

int64 FCString::Atoi64(const char* Text)
{
	if (!Text)
	{
		return 0;
	}
	errno = 0;
	// strtoll gives 0 when there are no digits and the nearest 64-bit limit when the number is too
	// large.
	const long long Value = std::strtoll(Text, nullptr, 10);
	return static_cast<int64>(Value);
}

double FCString::Atod(const char* Text)
{
	return Text ? std::strtod(Text, nullptr) : 0.0;
}

// Accepts one optional leading sign, digits and at most one point, so "-1.5" passes while "1e5"
// and text with blanks do not.
bool FCString::IsNumeric(const char* Text)
{
	if (!Text || !*Text)
	{
		return false;
	}
	const char* P = Text;
	if (*P == '+' || *P == '-')
	{
		++P;
	}
	bool bSeenPoint = false;
	for (; *P; ++P)
	{
		if (*P == '.')
		{
			if (bSeenPoint)
			{
				return false;
			}
			bSeenPoint = true;
		}
		else if (!FChar::IsDigit(*P))
		{
			return false;
		}
	}
	return true;
}

int32 FCString::Stricmp(const char* A, const char* B)
{
	for (;; ++A, ++B)
	{
		const char CA = FChar::ToLower(*A);
		const char CB = FChar::ToLower(*B);
		if (CA != CB)
		{
			// Comparing as unsigned bytes sorts those above 127 after ASCII. The terminator is the
			// lowest value, so a prefix sorts before the longer string.
			return static_cast<uint8>(CA) < static_cast<uint8>(CB) ? -1 : 1;
		}
		if (!CA)
		{
			return 0;
		}
	}
}

// Works like Stricmp but looks at no more than Count characters; a Count of 0 returns equal
// without reading either string.
int32 FCString::Strnicmp(const char* A, const char* B, size_t Count)
{
	for (size_t i = 0; i < Count; ++i, ++A, ++B)
	{
		const char CA = FChar::ToLower(*A);
		const char CB = FChar::ToLower(*B);
		if (CA != CB)
		{
			return static_cast<uint8>(CA) < static_cast<uint8>(CB) ? -1 : 1;
		}
		if (!CA)
		{
			return 0;
		}
	}
	return 0;
}

std::ostream& operator<<(std::ostream& Out, const FString& Text)
{
	// Writing by length keeps embedded zero bytes; being unformatted output, it ignores the
	// stream's width setting.
	return Out.write(Text.Data.data(), static_cast<std::streamsize>(Text.Data.size()));
}

/*
 * Wraps a std::string of UTF-8 bytes in the engine's string interface, with printf-style
 * formatting, number conversion and ASCII character helpers around it. Printf turns each argument
 * into an FArg through the MakeArg overloads and hands the array to BmFormat::Format, so an
 * FString can be passed without unwrapping it. The == operator and the hash both ignore ASCII
 * case, which lets FString serve as a key in TMap and TSet, while Equals and Compare respect case
 * unless told otherwise.
 */
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class FString;
class FName;

namespace BmFormat
{
// One argument of a printf-style format, captured by value with its kind.
struct FArg
{
	enum class EKind : uint8
	{
		Signed,
		Unsigned,
		Double,
		Text,
		Pointer,
	};
	// Tells which of the value fields below holds the argument; the rest keep their defaults.
	EKind Kind = EKind::Signed;
	int64 Signed = 0;
	uint64 Unsigned = 0;
	double Double = 0.0;
	std::string Text;
	const void* Pointer = nullptr;
};

// These two are only declared, because FString and FName are still incomplete types at this point.
FArg MakeArg(const FString& Value);
FArg MakeArg(const FName& Value);
// A null pointer becomes the text "(null)", since building a std::string from null is undefined.
inline FArg MakeArg(const char* Value) { FArg A; A.Kind = FArg::EKind::Text; A.Text = Value ? Value : "(null)"; return A; }
inline FArg MakeArg(const std::string& Value) { FArg A; A.Kind = FArg::EKind::Text; A.Text = Value; return A; }
inline FArg MakeArg(std::string_view Value) { FArg A; A.Kind = FArg::EKind::Text; A.Text = std::string(Value); return A; }
// A bool is stored as the signed number 1 or 0, not as a word. For an exact bool this plain
// overload wins over the integral template below.
inline FArg MakeArg(bool Value) { FArg A; A.Signed = Value ? 1 : 0; return A; }
template <typename T>
	requires std::is_integral_v<T> || std::is_enum_v<T>
FArg MakeArg(T Value)
{
	FArg A;
	// Enums need their own branch: std::is_signed_v is false for an enum type, even one with
	// negative values, so it would otherwise be stored as Unsigned.
	if constexpr (std::is_enum_v<T>)
	{
		A.Signed = static_cast<int64>(Value);
	}
	else if constexpr (std::is_signed_v<T>)
	{
		A.Signed = static_cast<int64>(Value);
	}
	else
	{
		A.Kind = FArg::EKind::Unsigned;
		A.Unsigned = static_cast<uint64>(Value);
	}
	return A;
}
inline FArg MakeArg(double Value) { FArg A; A.Kind = FArg::EKind::Double; A.Double = Value; return A; }
inline FArg MakeArg(float Value) { return MakeArg(static_cast<double>(Value)); }
// A pointer to anything but char is kept as an address. Leaving char out sends a mutable char* to
// the const char* overload, where it counts as text.
template <typename T>
FArg MakeArg(T* Value)
	requires(!std::is_same_v<std::remove_cv_t<T>, char>)
{
	FArg A;
	A.Kind = FArg::EKind::Pointer;
	A.Pointer = Value;
	return A;
}

// Args may be null when NumArgs is 0, which is how Printf calls it without arguments.
std::string Format(const char* Fmt, const FArg* Args, int32 NumArgs);
} // namespace BmFormat

// Text in UTF-8. Comparison and hashing ignore ASCII case unless asked otherwise.
class FString
{
public:
	FString() = default;
	// Null gives an empty string here, but the += and + operators taking const char* need a real
	// pointer.
	FString(const char* Text) : Data(Text ? Text : "") {}
	// Count is in bytes and must not be negative or run past the buffer. Exactly that many are
	// copied, zero bytes included, so Text needs no terminator.
	FString(const char* Text, int32 Count) : Data(Text, static_cast<size_t>(Count)) {}
	FString(std::string Text) : Data(std::move(Text)) {}
	FString(std::string_view Text) : Data(Text) {}
	explicit FString(int32 Count, const char* Text) : Data(Text, static_cast<size_t>(Count)) {}

	template <typename... Args>
	static FString Printf(const char* Fmt, const Args&... InArgs)
	{
		// The empty case is split off because C++ has no arrays of zero elements.
		if constexpr (sizeof...(Args) == 0)
		{
			return FString(BmFormat::Format(Fmt, nullptr, 0));
		}
		else
		{
			const BmFormat::FArg Captured[] = {BmFormat::MakeArg(InArgs)...};
			return FString(BmFormat::Format(Fmt, Captured, static_cast<int32>(sizeof...(Args))));
		}
	}
	// Takes the same printf-style format as Printf, not numbered placeholders.
	template <typename... Args>
	static FString Format(const char* Fmt, const Args&... InArgs) { return Printf(Fmt, InArgs...); }

	static FString FromInt(int64 Value) { return FString(std::to_string(Value)); }
	// The number with six digits after the point ("%f"), trailing zeros dropped down to MinFractionalDigits
	// (and the point with them when none is left).
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);
	static FString Join(const TArray<FString>& Items, const char* Separator);
	// A negative Count gives an empty string; cast straight to size_t it would ask for a huge one.
	static FString ChrN(int32 Count, char Ch) { return FString(std::string(static_cast<size_t>(Count < 0 ? 0 : Count), Ch)); }

	// The pointer leads into this string's own buffer, so it lasts only until the string changes
	// or goes. View has the same limit.
	const char* operator*() const { return Data.c_str(); }
	const std::string& ToStdString() const { return Data; }
	std::string& GetStdString() { return Data; }
	std::string_view View() const { return Data; }

	// Counts bytes, not characters: "é" has length 2 in UTF-8. The indexes used by IsValidIndex
	// and operator[] are byte positions too.
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	void Empty() { Data.clear(); }
	void Reset() { Data.clear(); }
	void Reserve(int32 Count) { Data.reserve(static_cast<size_t>(Count)); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }

	// The caller keeps Index in range; IsValidIndex is the test for that.
	char operator[](int32 Index) const { return Data[static_cast<size_t>(Index)]; }
	char& operator[](int32 Index) { return Data[static_cast<size_t>(Index)]; }

	FString& operator+=(const FString& Other) { Data += Other.Data; return *this; }
	FString& operator+=(const char* Other) { Data += Other; return *this; }
	FString& operator+=(char Ch) { Data += Ch; return *this; }
	FString& Append(const FString& Other) { Data += Other.Data; return *this; }
	FString& AppendChar(char Ch) { Data += Ch; return *this; }
	FString& AppendInt(int64 Value) { Data += std::to_string(Value); return *this; }

	friend FString operator+(const FString& A, const FString& B) { return FString(A.Data + B.Data); }
	friend FString operator+(const FString& A, const char* B) { return FString(A.Data + B); }
	friend FString operator+(const char* A, const FString& B) { return FString(A + B.Data); }
	friend FString operator+(const FString& A, char B) { return FString(A.Data + B); }

	// Path join: "a" / "b" gives "a/b".
	friend FString operator/(const FString& A, const FString& B);

	// Case matters here by default, unlike with ==: for "Map" and "map", Equals gives false and ==
	// gives true.
	bool Equals(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	// B goes through the FString constructor, so a null pointer compares equal to an empty string.
	friend bool operator==(const FString& A, const char* B) { return A.Equals(FString(B), ESearchCase::IgnoreCase); }
	// Ignores case as == does, so two strings that are equal by == are never ordered one before
	// the other.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	bool StartsWith(const FString& Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	int32 Find(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	bool Contains(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase) const { return Find(Sub, Case) != INDEX_NONE; }
	bool FindChar(char Ch, int32& OutIndex) const;
	bool FindLastChar(char Ch, int32& OutIndex) const;

	FString Left(int32 Count) const;
	FString Right(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = INT32_MAX) const;

	FString ToLower() const;
	FString ToUpper() const;
	void ToLowerInline();
	void ToUpperInline();

	// Trimming removes blanks: space, tab, CR, LF, vertical tab and form feed.
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;

	FString Replace(const char* From, const char* To, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const char* From, const char* To, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	bool Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const;
	int32 ParseIntoArray(TArray<FString>& Out, const char* Delimiter, bool bCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty = true) const;

	// Optional sign, then decimal digits with at most one point; no exponent, no blanks. A sign alone passes.
	bool IsNumeric() const;
	// "true"/"yes"/"on" and "false"/"no"/"off" in any case; otherwise the leading whole number, as atoi reads it, is not zero.
	bool ToBool() const;

	friend uint32 GetTypeHash(const FString& Text);
	// The text itself, so a failed test (or any stream) shows the words, not the object's bytes.
	friend std::ostream& operator<<(std::ostream& Out, const FString& Text);

private:
	std::string Data;
};

// C-style helpers on text, as the rest of the code expects them.
struct FCString
{
	static int32 Atoi(const char* Text);
	static int64 Atoi64(const char* Text);
	static double Atod(const char* Text);
	// Parses as double and then narrows, so the result has only float precision.
	static float Atof(const char* Text) { return static_cast<float>(Atod(Text)); }
	static bool IsNumeric(const char* Text);
	static int32 Stricmp(const char* A, const char* B);
	static int32 Strnicmp(const char* A, const char* B, size_t Count);
};

// These tests cover ASCII only and don't depend on the locale. The bytes of a multi-byte UTF-8
// character fall outside all the ranges, so they count as neither letters nor blanks, and the case
// functions leave them as they are.
struct FChar
{
	static bool IsWhitespace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }
	static bool IsDigit(char C) { return C >= '0' && C <= '9'; }
	static bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
	static bool IsAlnum(char C) { return IsDigit(C) || IsAlpha(C); }
	// Shifts by the distance between the two alphabets: 'C' is 2 past 'A', so it becomes 'a' + 2,
	// which is 'c'.
	static char ToLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }
	static char ToUpper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }
};

template <typename T>
FString LexToString(const T& Value)
{
	// bool must be tested first, because it is also an integral type and would come out as 1 or 0.
	if constexpr (std::is_same_v<T, bool>)
	{
		return FString(Value ? "true" : "false");
	}
	else if constexpr (std::is_integral_v<T>)
	{
		// char is integral as well, so 'A' gives "65" rather than the letter.
		return FString::FromInt(static_cast<int64>(Value));
	}
	else if constexpr (std::is_floating_point_v<T>)
	{
		// With the default of one fractional digit kept, 2.0 gives "2.0", not "2".
		return FString::SanitizeFloat(static_cast<double>(Value));
	}
	else
	{
		// Any other type must be one that an FString can be constructed from, or the call doesn't
		// compile.
		return FString(Value);
	}
}

// Case-insensitive hash of ASCII text; FName and FString share it.
uint32 BmHashIgnoreCase(std::string_view Text);

// std::unordered_map looks for this, so TMap and TSet can use FString keys. Strings equal by ==
// must hash alike, so a change to case handling in one has to be made in the other.
template <>
struct std::hash<FString>
{
	size_t operator()(const FString& Text) const { return GetTypeHash(Text); }
};

/*
 * Prints vectors, rotators and colours as labelled components, each number going through one
 * wrapper that picks its shortest exact form.
 */
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <charconv>
#include <ostream>

namespace
{
// The shortest digits that read back as the same value, in the value's own precision.
template <typename T>
struct FExact
{
	// Wrapping the number selects the operator below over the stream's own, whose precision
	// setting could drop digits.
	T Value;
};

template <typename T>
std::ostream& operator<<(std::ostream& Out, FExact<T> Number)
{
	// The shortest form of a double needs at most 24 characters, so the conversion fits.
	char Text[32];
	const std::to_chars_result End = std::to_chars(Text, Text + sizeof(Text), Number.Value);
	return Out.write(Text, End.ptr - Text);
}
} // namespace

std::ostream& operator<<(std::ostream& Out, const FVector& V)
{
	return Out << "X=" << FExact{V.X} << " Y=" << FExact{V.Y} << " Z=" << FExact{V.Z};
}

std::ostream& operator<<(std::ostream& Out, const FVector2D& V)
{
	return Out << "X=" << FExact{V.X} << " Y=" << FExact{V.Y};
}

std::ostream& operator<<(std::ostream& Out, const FRotator& R)
{
	return Out << "P=" << FExact{R.Pitch} << " Y=" << FExact{R.Yaw} << " R=" << FExact{R.Roll};
}

std::ostream& operator<<(std::ostream& Out, const FLinearColor& C)
{
	return Out << "(R=" << FExact{C.R} << ",G=" << FExact{C.G} << ",B=" << FExact{C.B} << ",A=" << FExact{C.A} << ")";
}

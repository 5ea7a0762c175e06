/*
 * Converts colours between bytes, linear floats and hex text. The sRGB curve is applied to red,
 * green and blue only; alpha is scaled linearly both ways.
 */
#include "Math/Color.h"

#include <cstdlib>

namespace
{
int32 HexDigit(char C)
{
	if (C >= '0' && C <= '9')
	{
		return C - '0';
	}
	if (C >= 'a' && C <= 'f')
	{
		return C - 'a' + 10;
	}
	if (C >= 'A' && C <= 'F')
	{
		return C - 'A' + 10;
	}
	return 0;
}

float SRGBToLinear(uint8 V)
{
	const double C = V / 255.0;
	// The curve is a straight line near black and a power above it: 10 gives 0.0392 and takes the
	// line, 11 gives 0.0431 and takes the power.
	return static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
}

uint8 LinearToSRGB(float V)
{
	const double C = FMath::Clamp(static_cast<double>(V), 0.0, 1.0);
	const double S = C <= 0.0031308 ? C * 12.92 : 1.055 * std::pow(C, 1.0 / 2.4) - 0.055;
	// Scaling by 255.999 before the floor lets 1.0 reach 255 without overflowing, and a byte sent
	// through SRGBToLinear comes back unchanged.
	return static_cast<uint8>(FMath::Clamp(FMath::FloorToInt(S * 255.999), 0, 255));
}
} // namespace

FColor FColor::FromHex(const FString& Hex)
{
	// Digits are counted as characters, not bytes: a character outside ASCII is one digit (worth 0).
	TArray<int32> Digits;
	for (int32 i = (!Hex.IsEmpty() && Hex[0] == '#') ? 1 : 0; i < Hex.Len(); ++i)
	{
		if ((static_cast<uint8>(Hex[i]) & 0xC0) != 0x80)
		{
			Digits.Add(HexDigit(Hex[i]));
		}
	}
	auto Pair = [&Digits](int32 At) { return static_cast<uint8>(Digits[At] * 16 + Digits[At + 1]); };
	switch (Digits.Num())
	{
	case 3:
		// Multiplying by 17 repeats the digit: "8" becomes 136, the same as "88".
		return FColor(static_cast<uint8>(Digits[0] * 17), static_cast<uint8>(Digits[1] * 17), static_cast<uint8>(Digits[2] * 17), 255);
	case 6:
		return FColor(Pair(0), Pair(2), Pair(4), 255);
	case 8:
		return FColor(Pair(0), Pair(2), Pair(4), Pair(6));
	default:
		// Any other digit count gives transparent black, not an error.
		return FColor(0, 0, 0, 0);
	}
}

FString FColor::ToHex() const
{
	return FString::Printf("%02X%02X%02X%02X", R, G, B, A);
}

FLinearColor FColor::ReinterpretAsLinear() const
{
	return FLinearColor(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
}

FLinearColor::FLinearColor(const FColor& C) : R(SRGBToLinear(C.R)), G(SRGBToLinear(C.G)), B(SRGBToLinear(C.B)), A(C.A / 255.0f) {}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	if (bSRGB)
	{
		return FColor(LinearToSRGB(R), LinearToSRGB(G), LinearToSRGB(B), static_cast<uint8>(FMath::Clamp(FMath::FloorToInt(A * 255.999), 0, 255)));
	}
	auto Channel = [](float V) { return static_cast<uint8>(FMath::Clamp(FMath::FloorToInt(FMath::Clamp(static_cast<double>(V), 0.0, 1.0) * 255.999), 0, 255)); };
	return FColor(Channel(R), Channel(G), Channel(B), Channel(A));
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Alpha)
{
	// Alpha is not clamped, so values outside 0 to 1 go past the end colours.
	return From + (To - From) * Alpha;
}

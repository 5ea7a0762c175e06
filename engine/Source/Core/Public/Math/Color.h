/*
 * Two colour types and the way between them: FColor holds four bytes for storage and text,
 * FLinearColor holds four floats for arithmetic. Bytes become floats through the FLinearColor
 * constructor and return through ToFColor. Blending and scaling belong on the linear side, since
 * byte values follow the sRGB curve and are not proportional to light.
 */
#pragma once

#include "Containers/UnrealString.h"
#include "Math/MathUtility.h"

// FColor names this type as a return type before its definition further down.
struct FLinearColor;

// An 8-bit sRGB colour.
struct FColor
{
	// Blue is first in memory although the constructor takes red first; code that reads the raw
	// bytes sees B, G, R, A.
	uint8 B = 0;
	uint8 G = 0;
	uint8 R = 0;
	uint8 A = 0;

	// The default has alpha 0 and equals Transparent, whereas leaving out alpha in the constructor
	// below gives an opaque colour.
	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}

	static const FColor White;
	static const FColor Black;
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;
	static const FColor Cyan;
	static const FColor Magenta;
	static const FColor Orange;
	static const FColor Transparent;

	// One optional leading '#', then RGB, RRGGBB or RRGGBBAA; any other length gives (0, 0, 0, 0), and a
	// character that is no hex digit counts as 0.
	static FColor FromHex(const FString& Hex);
	FString ToHex() const;
	FLinearColor ReinterpretAsLinear() const;

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }
	FString ToString() const { return FString::Printf("(R=%d,G=%d,B=%d,A=%d)", R, G, B, A); }
	friend std::ostream& operator<<(std::ostream& Out, const FColor& C) { return Out << C.ToString(); }
};

// A colour in linear space, in single precision.
struct FLinearColor
{
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	float A = 0.0f;

	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
	// From sRGB: each colour channel through the IEC 61966-2-1 curve; alpha divided by 255.
	FLinearColor(const FColor& C);

	static const FLinearColor White;
	static const FLinearColor Black;
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;
	static const FLinearColor Gray;
	static const FLinearColor Transparent;

	// Linear to 8-bit sRGB, each channel clamped to [0, 1] first.
	FColor ToFColor(bool bSRGB) const;
	FColor ToFColorSRGB() const { return ToFColor(true); }
	// Gives the same result as the implicit conversion from FColor, with the colour space spelled
	// out at the call.
	static FLinearColor FromSRGBColor(const FColor& C) { return FLinearColor(C); }

	// The operators treat alpha like the other channels and clamp nothing: White + White holds 2
	// in all four.
	constexpr FLinearColor operator+(const FLinearColor& C) const { return {R + C.R, G + C.G, B + C.B, A + C.A}; }
	constexpr FLinearColor operator-(const FLinearColor& C) const { return {R - C.R, G - C.G, B - C.B, A - C.A}; }
	constexpr FLinearColor operator*(const FLinearColor& C) const { return {R * C.R, G * C.G, B * C.B, A * C.A}; }
	// Alpha is scaled too, so White * 0.5f is half transparent; restore A afterwards if only the
	// brightness should change.
	constexpr FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
	// An exact comparison, for values that were copied; use Equals for values that were computed.
	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	bool Equals(const FLinearColor& C, float Tolerance = 1.e-4f) const
	{
		// The tolerance applies to each channel separately and is inclusive. A NaN channel makes
		// the result false.
		return std::fabs(R - C.R) <= Tolerance && std::fabs(G - C.G) <= Tolerance && std::fabs(B - C.B) <= Tolerance && std::fabs(A - C.A) <= Tolerance;
	}
	static FLinearColor LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Alpha);
	FString ToString() const { return FString::Printf("(R=%f,G=%f,B=%f,A=%f)", R, G, B, A); }
	friend std::ostream& operator<<(std::ostream& Out, const FLinearColor& C);
};

// The constants are defined out here because a class is still incomplete inside its own body.
// Being inline, they can be included by many source files and remain one object each.
inline constexpr FColor FColor::White{255, 255, 255, 255};
inline constexpr FColor FColor::Black{0, 0, 0, 255};
inline constexpr FColor FColor::Red{255, 0, 0, 255};
inline constexpr FColor FColor::Green{0, 255, 0, 255};
inline constexpr FColor FColor::Blue{0, 0, 255, 255};
inline constexpr FColor FColor::Yellow{255, 255, 0, 255};
inline constexpr FColor FColor::Cyan{0, 255, 255, 255};
inline constexpr FColor FColor::Magenta{255, 0, 255, 255};
inline constexpr FColor FColor::Orange{243, 156, 18, 255};
inline constexpr FColor FColor::Transparent{0, 0, 0, 0};
inline constexpr FLinearColor FLinearColor::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Yellow{1.0f, 1.0f, 0.0f, 1.0f};
// Half in linear light, not half of the byte range: on the sRGB curve it lies near 0.735, well
// above byte 128.
inline constexpr FLinearColor FLinearColor::Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr FLinearColor FLinearColor::Transparent{0.0f, 0.0f, 0.0f, 0.0f};

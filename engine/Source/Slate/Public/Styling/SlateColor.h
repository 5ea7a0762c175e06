/*
 * Wraps one linear colour for widget arguments and brushes. The constructor from FLinearColor is
 * implicit, so a plain colour can be passed directly, and channels are stored unclamped.
 */
#pragma once

#include "CoreMinimal.h"

// A widget colour: linear RGBA, each 0 to 1.
struct FSlateColor
{
	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor) : Color(InColor) {}

	const FLinearColor& GetSpecifiedColor() const { return Color; }
	static FSlateColor UseForeground() { return FSlateColor(FLinearColor::White); }
	bool operator==(const FSlateColor& O) const { return Color.R == O.Color.R && Color.G == O.Color.G && Color.B == O.Color.B && Color.A == O.Color.A; }

private:
	FLinearColor Color = FLinearColor::White;
};

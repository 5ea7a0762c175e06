#pragma once

#include "CoreMinimal.h"

// A font: a typeface of the default family ("Regular" or "Bold") and a size in points. A point is 4/3
// of a pixel (96 pixels per inch), so size 13 draws lines about 17 pixels high.
struct FSlateFontInfo
{
	FName TypefaceFontName = FName("Regular");
	int32 Size = 10;

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypeface, int32 InSize) : TypefaceFontName(InTypeface), Size(InSize) {}

	// The height of a line in pixels.
	float GetPixelSize() const { return float(FMath::Clamp(Size, 1, 1000)) * (4.0f / 3.0f); }
	bool IsBold() const;
	bool operator==(const FSlateFontInfo& O) const { return TypefaceFontName == O.TypefaceFontName && Size == O.Size; }
};

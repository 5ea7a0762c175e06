#pragma once

#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateBrush.h"

// The platform's default look.
class FCoreStyle
{
public:
	// "Regular" or "Bold" (any other name gives the regular face) of DejaVu Sans at Size points.
	static FSlateFontInfo GetDefaultFontStyle(FName TypefaceFontName, int32 Size);
	// The brush a border draws when it is given none.
	static const FSlateBrush* GetDefaultBorderBrush();
};

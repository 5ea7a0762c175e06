#pragma once

#include "Fonts/SlateFontInfo.h"

// One drawn line of a text: a byte range of the UTF-8 text and its width in pixels.
struct FSlateTextLine
{
	int32 Begin = 0;
	int32 End = 0;
	float Width = 0.0f;
};

// Text measurement with the fonts the renderer draws, so a layout made headless matches the picture.
// Fonts are read from DejaVu Sans once per process (the answers depend only on the font files);
// without the files a built-in fallback face measures and draws instead, with a warning.
class FSlateFontMeasure
{
public:
	// The size of one line of text (line breaks are measured as characters).
	static FVector2D Measure(const FString& Text, const FSlateFontInfo& Font);
	// Width of the first Bytes bytes of Text (whole code points).
	static float MeasurePrefix(const FString& Text, int32 Bytes, const FSlateFontInfo& Font);
	// Splits Text into lines at line breaks and, when WrapWidth > 0, at word boundaries so that no line is
	// wider than WrapWidth (a single word wider than that is cut between characters).
	static void WrapLines(const FString& Text, const FSlateFontInfo& Font, float WrapWidth, TArray<FSlateTextLine>& OutLines);
	// The height of one line.
	static float GetLineHeight(const FSlateFontInfo& Font);
	// True when the DejaVu files were found.
	static bool HasDefaultFonts();
};

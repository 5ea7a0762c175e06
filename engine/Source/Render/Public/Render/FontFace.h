#pragma once

#include "CoreMinimal.h"

#include <memory>

// The canvas's proportional face (DejaVu Sans) on the CPU: text layout and measure for any scale, and
// glyph pictures made at exactly that scale, so text is sharp at every size and a measured width is
// the width the renderer draws (both come from Layout). At scale 1 a line is 16 pixels high.
class FFontFace
{
public:
	struct FGlyphPlace
	{
		int32 Glyph = 0;
		// The pen on whole pixels, from the text's top left; Y is the top of the glyph's line.
		float X = 0.0f;
		float Y = 0.0f;
	};
	struct FGlyphPicture
	{
		int32 Width = 0;
		int32 Height = 0;
		// From the pen position and the top of the line to the picture's top left.
		int32 OffsetX = 0;
		int32 OffsetY = 0;
		TArray<uint8> Alpha;
	};

	static constexpr float LineHeight = 16.0f;

	~FFontFace();

	// The installed face, read once per process (it never changes); null with the reason logged once
	// when the font is missing or unreadable.
	static const FFontFace* GetDefault();
	static std::unique_ptr<FFontFace> LoadFromFile(const FString& Path, FString& OutReason);

	// Lines break at '\n'; other control characters take no room. A character the face lacks is
	// drawn as the face's replacement character (or '?').
	FVector2D Layout(const FString& Text, float Scale, TArray<FGlyphPlace>* OutPlaces) const;
	FVector2D Measure(const FString& Text, float Scale) const { return Layout(Text, Scale, nullptr); }
	bool HasCharacter(uint32 CodePoint) const;
	// False for a glyph without pixels (a space).
	bool MakeGlyphPicture(int32 Glyph, float Scale, FGlyphPicture& Out) const;

private:
	FFontFace() = default;
	int32 GlyphFor(uint32 CodePoint) const;
	float PixelScale(float Scale) const;

	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};

// UTF-8 to code points; a broken sequence gives U+FFFD for its first byte.
TArray<uint32> DecodeUtf8(const FString& Text);

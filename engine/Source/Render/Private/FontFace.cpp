/*
 * Turns UTF-8 text into placed glyphs and single glyphs into 8-bit coverage pictures, using
 * stb_truetype. LoadFromFile hands out a face when the font parses and has a positive height, and
 * otherwise returns null with a reason. Layout and MakeGlyphPicture share PixelScale, so with the
 * same Scale the advances and the pictures fit each other; a caller lays out first and then asks
 * for the picture of each glyph placed.
 */
#include "Render/FontFace.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <stb_truetype.h>

#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogFont, Log, All);

struct FFontFace::FImpl
{
	// Info keeps pointers into these bytes, so they must stay unchanged for as long as the face
	// lives.
	TArray<uint8> Bytes;
	stbtt_fontinfo Info = {};
	int32 Ascent = 0;
	int32 Descent = 0;
	int32 Fallback = 0;
};

FFontFace::~FFontFace() = default;

TArray<uint32> DecodeUtf8(const FString& Text)
{
	TArray<uint32> Out;
	const int32 Len = Text.Len();
	for (int32 i = 0; i < Len;)
	{
		const uint8 C = static_cast<uint8>(Text[i]);
		// Number of continuation bytes the lead byte promises, or -1 for a byte that cannot lead.
		// C3 A9 gives Extra = 1 and Code = 3, then (3 << 6) | 0x29 = 0xE9.
		const int32 Extra = C < 0x80 ? 0 : (C >> 5) == 0x6 ? 1 : (C >> 4) == 0xE ? 2 : (C >> 3) == 0x1E ? 3 : -1;
		uint32 Code = Extra == 0 ? C : Extra == 1 ? (C & 0x1F) : Extra == 2 ? (C & 0x0F) : (C & 0x07);
		bool bOk = Extra >= 0;
		for (int32 k = 1; bOk && k <= Extra; ++k)
		{
			if (i + k >= Len || (static_cast<uint8>(Text[i + k]) & 0xC0) != 0x80)
			{
				bOk = false;
				break;
			}
			Code = (Code << 6) | (static_cast<uint8>(Text[i + k]) & 0x3F);
		}
		if (!bOk)
		{
			// Just one byte is passed over, so the next is tried as a lead: C3 41 becomes U+FFFD
			// and then 'A'.
			Out.Add(0xFFFD);
			++i;
			continue;
		}
		Out.Add(Code);
		i += Extra + 1;
	}
	return Out;
}

std::unique_ptr<FFontFace> FFontFace::LoadFromFile(const FString& Path, FString& OutReason)
{
	std::unique_ptr<FFontFace> Face(new FFontFace());
	Face->Impl = std::make_unique<FImpl>();
	FImpl& I = *Face->Impl;
	if (!FFileHelper::LoadFileToArray(I.Bytes, *Path) || I.Bytes.Num() == 0)
	{
		OutReason = FString::Printf("%s could not be read", *Path);
		return nullptr;
	}
	const int Offset = stbtt_GetFontOffsetForIndex(I.Bytes.GetData(), 0);
	if (Offset < 0 || !stbtt_InitFont(&I.Info, I.Bytes.GetData(), Offset))
	{
		OutReason = FString::Printf("%s is not a font stb_truetype can read", *Path);
		return nullptr;
	}
	int LineGap = 0;
	stbtt_GetFontVMetrics(&I.Info, &I.Ascent, &I.Descent, &LineGap);
	if (I.Ascent - I.Descent <= 0)
	{
		OutReason = FString::Printf("%s has no usable metrics", *Path);
		return nullptr;
	}
	// Glyph 0 is stb_truetype's answer for a missing character; if '?' is missing too, Fallback
	// stays 0.
	I.Fallback = stbtt_FindGlyphIndex(&I.Info, 0xFFFD);
	if (I.Fallback == 0)
	{
		I.Fallback = stbtt_FindGlyphIndex(&I.Info, '?');
	}
	return Face;
}

const FFontFace* FFontFace::GetDefault()
{
	// Runs once per process; a failure is kept as well, so a later call neither searches nor warns
	// again.
	static const std::unique_ptr<FFontFace> Default = [] {
		static const char* Candidates[] = {
			"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
			"/usr/share/fonts/dejavu/DejaVuSans.ttf",
		};
		FString Reason = "no DejaVu Sans font is installed (Debian package fonts-dejavu-core)";
		for (const char* Path : Candidates)
		{
			if (FPaths::FileExists(Path))
			{
				if (std::unique_ptr<FFontFace> Face = LoadFromFile(Path, Reason))
				{
					return Face;
				}
			}
		}
		UE_LOG(LogFont, Warning, "Canvas text is not drawn: %s", *Reason);
		return std::unique_ptr<FFontFace>();
	}();
	return Default.get();
}

float FFontFace::PixelScale(float Scale) const
{
	return LineHeight * Scale / static_cast<float>(Impl->Ascent - Impl->Descent);
}

int32 FFontFace::GlyphFor(uint32 CodePoint) const
{
	// A four-byte sequence can decode to more than 0x10FFFF; such codes go to the fallback without
	// a lookup.
	const int32 Glyph = CodePoint > 0x10FFFF ? 0 : stbtt_FindGlyphIndex(&Impl->Info, static_cast<int>(CodePoint));
	return Glyph != 0 ? Glyph : Impl->Fallback;
}

bool FFontFace::HasCharacter(uint32 CodePoint) const
{
	return CodePoint <= 0x10FFFF && stbtt_FindGlyphIndex(&Impl->Info, static_cast<int>(CodePoint)) != 0;
}

FVector2D FFontFace::Layout(const FString& Text, float Scale, TArray<FGlyphPlace>* OutPlaces) const
{
	if (OutPlaces)
	{
		OutPlaces->Reset();
	}
	// Written as a negation so that NaN is refused along with zero and negatives.
	if (!(Scale > 0.0f) || !std::isfinite(Scale))
	{
		return FVector2D(0.0, 0.0);
	}
	const float K = PixelScale(Scale);
	const float LineStep = LineHeight * Scale;
	double Widest = 0.0;
	float Pen = 0.0f;
	float Top = 0.0f;
	int32 Lines = 1;
	int32 Previous = 0;
	for (const uint32 Code : DecodeUtf8(Text))
	{
		if (Code == '\n')
		{
			Widest = FMath::Max(Widest, static_cast<double>(std::ceil(Pen)));
			Pen = 0.0f;
			Top += LineStep;
			++Lines;
			Previous = 0;
			continue;
		}
		if (Code < 32 || Code == 127)
		{
			continue;
		}
		const int32 Glyph = GlyphFor(Code);
		if (Previous != 0)
		{
			Pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&Impl->Info, Previous, Glyph)) * K;
		}
		if (OutPlaces)
		{
			// Places are rounded to whole pixels while Pen keeps its fraction, so rounding does
			// not add up along the line.
			OutPlaces->Add({Glyph, std::round(Pen), Top});
		}
		int Advance = 0;
		int Bearing = 0;
		stbtt_GetGlyphHMetrics(&Impl->Info, Glyph, &Advance, &Bearing);
		Pen += static_cast<float>(Advance) * K;
		Previous = Glyph;
	}
	Widest = FMath::Max(Widest, static_cast<double>(std::ceil(Pen)));
	// Lines starts at 1, so empty text is one line high and a trailing newline adds another.
	return FVector2D(Widest, static_cast<double>(LineStep) * Lines);
}

bool FFontFace::MakeGlyphPicture(int32 Glyph, float Scale, FGlyphPicture& Out) const
{
	Out = FGlyphPicture();
	// A glyph without an outline, such as a space, has no picture; Layout has still advanced past
	// it.
	if (!(Scale > 0.0f) || !std::isfinite(Scale) || stbtt_IsGlyphEmpty(&Impl->Info, Glyph))
	{
		return false;
	}
	const float K = PixelScale(Scale);
	int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
	stbtt_GetGlyphBitmapBox(&Impl->Info, Glyph, K, K, &X0, &Y0, &X1, &Y1);
	if (X1 <= X0 || Y1 <= Y0 || X1 - X0 > 1024 || Y1 - Y0 > 1024)
	{
		return false;
	}
	Out.Width = X1 - X0;
	Out.Height = Y1 - Y0;
	Out.OffsetX = X0;
	// The baseline sits the ascent below the line's top.
	Out.OffsetY = static_cast<int32>(std::round(static_cast<float>(Impl->Ascent) * K)) + Y0;
	Out.Alpha.SetNumZeroed(Out.Width * Out.Height);
	stbtt_MakeGlyphBitmap(&Impl->Info, Out.Alpha.GetData(), Out.Width, Out.Height, Out.Width, K, K, Glyph);
	return true;
}

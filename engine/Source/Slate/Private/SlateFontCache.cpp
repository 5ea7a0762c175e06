/*
 * Loads two font faces, rasterises them on demand into one shared atlas, and measures, wraps and
 * emits text with them. Requests go through GetFont, which rebuilds the whole atlas when a weight
 * and pixel size is new and otherwise returns the stored font. A rebuild invalidates earlier
 * ImFont pointers and raises the generation, which renderers compare with the one they uploaded.
 * Measuring and drawing use the same font and scale, so measured widths match what is drawn.
 */
#include "SlateFontCache.h"

#include "Fonts/FontMeasure.h"
#include "Misc/FileHelper.h"
#include "Rendering/DrawElements.h"
#include "SlateUtf8.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>

DEFINE_LOG_CATEGORY_STATIC(LogSlateFonts, Log, All);

namespace
{
const char* const RegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const BoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Latin with its extensions, Greek, Cyrillic, general punctuation, currency and letter-like symbols,
// arrows and the replacement character. Anything else draws as U+FFFD.
const ImWchar GlyphRanges[] = {
	0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F, 0x2190, 0x21FF, 0xFFFD, 0xFFFD, 0,
};

// Larger sizes are drawn scaled up from this one, which keeps the atlas small.
constexpr int32 MaxRasterPixels = 96;
} // namespace

struct FSlateFontCache::FImpl
{
	ImFontAtlas Atlas;
	// The atlas reads these file bytes in place at each rebuild, so both arrays must stay loaded
	// and unchanged while the cache is in use.
	TArray<uint8> Regular;
	TArray<uint8> Bold;
	// (bold, pixel size) -> font in the atlas.
	std::map<std::pair<bool, int32>, ImFont*> Fonts;
};

FSlateFontCache& FSlateFontCache::Get()
{
	static FSlateFontCache Cache;
	return Cache;
}

FSlateFontCache::FSlateFontCache() : Impl(new FImpl)
{
	const bool bRegular = FFileHelper::LoadFileToArray(Impl->Regular, RegularFontPath);
	const bool bBold = FFileHelper::LoadFileToArray(Impl->Bold, BoldFontPath);
	// Both faces are required: if either is missing or empty, regular and bold text alike use the
	// fallback.
	bHasDefaultFonts = bRegular && bBold && Impl->Regular.Num() > 0 && Impl->Bold.Num() > 0;
	if (!bHasDefaultFonts)
	{
		UE_LOG(LogSlateFonts, Warning, "DejaVu Sans is missing (%s, %s): widgets use the built-in fallback face. Install fonts-dejavu-core.", RegularFontPath, BoldFontPath);
	}
}

FSlateFontCache::~FSlateFontCache()
{
	delete Impl;
}

ImFontAtlas& FSlateFontCache::GetAtlas()
{
	// If no text has been measured yet, one size is requested so that the caller gets an atlas
	// with a font in it.
	if (!Impl->Atlas.IsBuilt())
	{
		float Scale = 1.0f;
		GetFont(FSlateFontInfo("Regular", 10), Scale);
	}
	return Impl->Atlas;
}

ImFont* FSlateFontCache::GetFont(const FSlateFontInfo& Info, float& OutScale)
{
	const float Pixels = Info.GetPixelSize();
	// Sizes are rounded to whole pixels and kept between 4 and 96, and the scale makes up the
	// difference. A request for 120 pixels is rasterised at 96 and drawn at 120 / 96 = 1.25.
	const int32 Raster = FMath::Clamp(int32(std::lround(Pixels)), 4, MaxRasterPixels);
	const std::pair<bool, int32> Key(Info.IsBold(), Raster);
	auto It = Impl->Fonts.find(Key);
	if (It == Impl->Fonts.end())
	{
		// Rebuild walks the keys of this map, so the new key has to be present before the call;
		// the null is replaced there.
		Impl->Fonts[Key] = nullptr;
		Rebuild();
		It = Impl->Fonts.find(Key);
	}
	OutScale = Pixels / It->second->FontSize;
	return It->second;
}

void FSlateFontCache::Rebuild()
{
	// Every size is added again, so the fonts' addresses change: nobody keeps them across calls.
	ImFontAtlas& Atlas = Impl->Atlas;
	Atlas.Clear();
	Atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
	for (auto& [Key, Font] : Impl->Fonts)
	{
		ImFontConfig Config;
		// The bytes belong to the arrays in FImpl. If the atlas owned them, Clear would free them
		// and the next rebuild would read released memory.
		Config.FontDataOwnedByAtlas = false;
		Config.SizePixels = float(Key.second);
		Config.OversampleH = 2;
		Config.OversampleV = 1;
		if (bHasDefaultFonts)
		{
			TArray<uint8>& Data = Key.first ? Impl->Bold : Impl->Regular;
			Font = Atlas.AddFontFromMemoryTTF(Data.GetData(), Data.Num(), float(Key.second), &Config, GlyphRanges);
		}
		else
		{
			Font = Atlas.AddFontDefault(&Config);
		}
	}
	Atlas.Build();
	++Generation;
}

FVector2D FSlateFontMeasure::Measure(const FString& Text, const FSlateFontInfo& FontInfo)
{
	float Scale = 1.0f;
	ImFont* Font = FSlateFontCache::Get().GetFont(FontInfo, Scale);
	const std::string& S = Text.ToStdString();
	// No width limit and no wrapping: only line breaks in the text start a new line here.
	const ImVec2 Size = Font->CalcTextSizeA(Font->FontSize * Scale, FLT_MAX, 0.0f, S.data(), S.data() + S.size());
	return FVector2D(Size.x, FMath::Max(Size.y, GetLineHeight(FontInfo)));
}

float FSlateFontMeasure::MeasurePrefix(const FString& Text, int32 Bytes, const FSlateFontInfo& FontInfo)
{
	float Scale = 1.0f;
	ImFont* Font = FSlateFontCache::Get().GetFont(FontInfo, Scale);
	const std::string& S = Text.ToStdString();
	// Bytes is an offset in UTF-8 bytes, not characters. A negative value measures nothing and one
	// past the end measures the whole text.
	const size_t End = size_t(FMath::Clamp(Bytes, 0, int32(S.size())));
	return Font->CalcTextSizeA(Font->FontSize * Scale, FLT_MAX, 0.0f, S.data(), S.data() + End).x;
}

float FSlateFontMeasure::GetLineHeight(const FSlateFontInfo& FontInfo)
{
	float Scale = 1.0f;
	ImFont* Font = FSlateFontCache::Get().GetFont(FontInfo, Scale);
	// Descent is negative below the baseline, so subtracting it adds to the height. Ascent 12 and
	// descent -3 give 15, which wins over a font size of 13.
	return std::ceil(FMath::Max(Font->FontSize, Font->Ascent - Font->Descent) * Scale);
}

bool FSlateFontMeasure::HasDefaultFonts()
{
	return FSlateFontCache::Get().HasDefaultFonts();
}

// Splits the text at line breaks and wraps each paragraph to WrapWidth. Lines are byte ranges into
// Text, so they hold only for that same string. Empty text gives one empty line, and a trailing
// line break adds an empty line at the end.
void FSlateFontMeasure::WrapLines(const FString& Text, const FSlateFontInfo& FontInfo, float WrapWidth, TArray<FSlateTextLine>& OutLines)
{
	OutLines.Reset();
	float Scale = 1.0f;
	ImFont* Font = FSlateFontCache::Get().GetFont(FontInfo, Scale);
	const float Size = Font->FontSize * Scale;
	const std::string& S = Text.ToStdString();
	const char* const Base = S.data();
	const char* const TextEnd = Base + S.size();
	auto AddLine = [&](const char* B, const char* E) {
		const char* TrimmedEnd = E;
		// Trailing spaces and carriage returns count neither in the range nor in the width, so
		// they don't disturb right or centre alignment.
		while (TrimmedEnd > B && (TrimmedEnd[-1] == ' ' || TrimmedEnd[-1] == '\r'))
		{
			--TrimmedEnd;
		}
		FSlateTextLine& Line = OutLines.AddDefaulted_GetRef();
		Line.Begin = int32(B - Base);
		Line.End = int32(TrimmedEnd - Base);
		Line.Width = Font->CalcTextSizeA(Size, FLT_MAX, 0.0f, B, TrimmedEnd).x;
	};
	const char* LineStart = Base;
	while (true)
	{
		const char* ParagraphEnd = LineStart;
		while (ParagraphEnd < TextEnd && *ParagraphEnd != '\n')
		{
			++ParagraphEnd;
		}
		const char* P = LineStart;
		// A zero, negative or non-finite width turns wrapping off, leaving one line per paragraph.
		if (WrapWidth > 0.0f && std::isfinite(WrapWidth))
		{
			while (true)
			{
				if (Font->CalcTextSizeA(Size, FLT_MAX, 0.0f, P, ParagraphEnd).x <= WrapWidth)
				{
					break;
				}
				const char* Cut = Font->CalcWordWrapPositionA(Scale, P, ParagraphEnd, WrapWidth);
				if (Cut <= P)
				{
					// Not even one character fits: take one code point so that the walk always advances.
					unsigned int C = 0;
					Cut = P + ImTextCharFromUtf8(&C, P, ParagraphEnd);
				}
				AddLine(P, Cut);
				P = Cut;
				// The spaces at the break are skipped. If "ab cd" breaks after "ab", the lines are
				// bytes 0 to 2 and 3 to 5.
				while (P < ParagraphEnd && *P == ' ')
				{
					++P;
				}
				if (P >= ParagraphEnd)
				{
					break;
				}
			}
		}
		// Adds what is left of the paragraph, or an empty line for an empty paragraph. If wrapping
		// used up the paragraph, nothing is added.
		if (P < ParagraphEnd || P == LineStart)
		{
			AddLine(P, ParagraphEnd);
		}
		if (ParagraphEnd >= TextEnd)
		{
			break;
		}
		LineStart = ParagraphEnd + 1;
	}
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& List, int32 LayerId, const FVector2D& Position, const FString& Text, const FSlateFontInfo& Font, const FSlateRect& ClipRect, const FLinearColor& Color)
{
	if (Text.IsEmpty() || Color.A <= 0.0f)
	{
		return;
	}
	// Measuring also puts this font size in the atlas, so a renderer finds it there when it draws
	// the element.
	const FVector2D Size = FSlateFontMeasure::Measure(Text, Font);
	const FSlateRect Rect(float(Position.X), float(Position.Y), float(Position.X + Size.X), float(Position.Y + Size.Y));
	if (Rect.IntersectionWith(ClipRect).IsEmpty())
	{
		return;
	}
	FSlateDrawElement E;
	E.Kind = EKind::Text;
	E.LayerId = LayerId;
	E.Rect = Rect;
	E.ClipRect = ClipRect;
	E.Color = Color;
	E.Text = Text;
	E.Font = Font;
	List.Add(std::move(E));
}

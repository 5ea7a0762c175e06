#pragma once

#include "Fonts/SlateFontInfo.h"

struct ImFont;
struct ImFontAtlas;

// The fonts every widget is measured and drawn with, rasterised into one Dear ImGui atlas as sizes are
// first asked for. One per process: the answers depend only on the font files, and every renderer
// draws from the same atlas (its generation tells a renderer when to upload the picture again).
class FSlateFontCache
{
public:
	static FSlateFontCache& Get();

	// The font for Info at its rasterised size, and the scale to draw it at Info's pixel size.
	ImFont* GetFont(const FSlateFontInfo& Info, float& OutScale);
	ImFontAtlas& GetAtlas();
	uint64 GetGeneration() const { return Generation; }
	bool HasDefaultFonts() const { return bHasDefaultFonts; }

private:
	FSlateFontCache();
	~FSlateFontCache();
	void Rebuild();

	struct FImpl;
	FImpl* Impl;
	uint64 Generation = 0;
	bool bHasDefaultFonts = false;
};

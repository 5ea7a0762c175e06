/*
 * Checks the default font face's measuring and layout by numbers alone, then draws text through a
 * canvas and a real renderer and looks for lit pixels in the picture read back. The second test
 * ties the two together: the size the canvas reports for a string must enclose the pixels drawn
 * for it. Both skip when there is no default face, and the drawing test also skips when no
 * renderer can be created, so a machine without fonts or OpenGL reports skips rather than
 * failures.
 */
#include "Engine/Canvas.h"
#include "Render/FontFace.h"
#include "Render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// May return null. The skip itself is left to each test body, because GTEST_SKIP only returns from
// the function it stands in.
const FFontFace* FaceOrSkip()
{
	return FFontFace::GetDefault();
}

// Starts inside out, minimum huge and maximum -1, so the first lit pixel sets both ends. With
// nothing lit it stays that way, so check Lit before trusting the bounds. The maxima are
// inclusive.
struct FLitBox
{
	int32 MinX = 1 << 30, MinY = 1 << 30, MaxX = -1, MaxY = -1;
	int32 Lit = 0;
	int32 Bright = 0;
};

// Where the white text on black lies in the picture.
FLitBox LitBox(const FRenderImage& Image, int32 X0, int32 Y0, int32 X1, int32 Y1)
{
	FLitBox Box;
	// X1 and Y1 are exclusive, and the window is clipped to the image, so callers may pass a
	// margin that runs over the edge.
	for (int32 Y = FMath::Max(0, Y0); Y < FMath::Min(Image.Height, Y1); ++Y)
	{
		for (int32 X = FMath::Max(0, X0); X < FMath::Min(Image.Width, X1); ++X)
		{
			const FColor P = Image.GetPixel(X, Y);
			// Red alone is enough for white on black. The threshold leaves out the faintest edge
			// pixels.
			if (P.R > 40)
			{
				Box.MinX = FMath::Min(Box.MinX, X);
				Box.MinY = FMath::Min(Box.MinY, Y);
				Box.MaxX = FMath::Max(Box.MaxX, X);
				Box.MaxY = FMath::Max(Box.MaxY, Y);
				++Box.Lit;
				Box.Bright += P.R > 230 ? 1 : 0;
			}
		}
	}
	return Box;
}
} // namespace

TEST(FontFaceTest, MeasuresProportionallyAndAsItLaysOut)
{
	const FFontFace* Face = FaceOrSkip();
	if (!Face)
	{
		GTEST_SKIP() << "DejaVu Sans is not installed";
	}
	for (const float Scale : {0.55f, 0.8f, 1.0f, 1.4f, 3.0f})
	{
		TArray<FFontFace::FGlyphPlace> Places;
		const FVector2D Laid = Face->Layout("Level 3  Gold 12", Scale, &Places);
		EXPECT_EQ(Face->Measure("Level 3  Gold 12", Scale), Laid) << Scale;
		EXPECT_DOUBLE_EQ(Laid.Y, 16.0 * Scale) << Scale;
		// The string has 16 characters counting its four spaces, so spaces get a place too. The
		// assert guards the indexing below.
		ASSERT_EQ(Places.Num(), 16) << Scale;
		for (int32 i = 1; i < Places.Num(); ++i)
		{
			EXPECT_GE(Places[i].X, Places[i - 1].X) << "the pen only moves right";
			EXPECT_EQ(Places[i].X, std::round(Places[i].X)) << "glyphs start on whole pixels";
		}
	}
	EXPECT_LT(Face->Measure("iiii", 1.0f).X * 2.0, Face->Measure("WWWW", 1.0f).X) << "a proportional face";
	// Not exactly double: glyphs start on whole pixels at either scale, so rounding may shift the
	// width a little.
	EXPECT_NEAR(Face->Measure("Mana", 2.0f).X, 2.0 * Face->Measure("Mana", 1.0f).X, 2.0);
	// The widest line gives the width and each line adds 16, hence 32 for two.
	EXPECT_EQ(Face->Measure("ab\ncdef", 1.0f), FVector2D(Face->Measure("cdef", 1.0f).X, 32.0));
	EXPECT_EQ(Face->Measure("a\tb\x01", 1.0f), Face->Measure("ab", 1.0f)) << "control characters take no room";
	EXPECT_EQ(Face->Measure("", 1.0f).X, 0.0);
	EXPECT_EQ(Face->Measure("abc", -1.0f), FVector2D(0.0, 0.0));

	EXPECT_TRUE(Face->HasCharacter(0x0416)) << "Cyrillic Zhe is in the face";
	EXPECT_TRUE(Face->HasCharacter(0x03A9)) << "Greek Omega is in the face";
	EXPECT_FALSE(Face->HasCharacter(0x10FFFF));
	// A character the face lacks takes the replacement character's room, as does broken UTF-8.
	EXPECT_EQ(Face->Measure("\xF4\x8F\xBF\xBF", 1.0f), Face->Measure("\xEF\xBF\xBD", 1.0f));
	EXPECT_EQ(Face->Measure("\xC3", 1.0f), Face->Measure("\xEF\xBF\xBD", 1.0f));
}

TEST(CanvasTextTest, TextIsDrawnSharpInsideTheMeasuredBoxAtEveryScale)
{
	if (!FaceOrSkip())
	{
		GTEST_SKIP() << "DejaVu Sans is not installed";
	}
	// Must be set before the renderer is created, since SDL reads it when its video starts.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	FRendererOptions Options;
	Options.Width = 640;
	Options.Height = 200;
	Options.bHiddenWindow = true;
	Options.bVSync = false;
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = FRenderer::Create(Options, &Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(640, 200);
	ASSERT_TRUE(FRenderer::InstallTextMeasure(*Canvas));

	struct FCase
	{
		const char* Text;
		float Scale;
		float X, Y;
	};
	// Placed so that no search window, 8 pixels wider on each side, takes in a neighbour's text.
	// The first has a fractional position, which must land on pixel 10, 11.
	const FCase Cases[] = {
		{"Fireball 1.5s cast", 0.55f, 10.3f, 10.6f},
		{"Weapon: Rusty Sword", 0.9f, 10.0f, 40.0f},
		{"\xD0\x96\xD0\xB8\xD0\xB2 \xCE\xA9", 1.2f, 300.0f, 40.0f},
		{"You have fallen", 3.0f, 10.0f, 100.0f},
	};
	FMinimalViewInfo View;
	Canvas->BeginFrame(View);
	// Black behind the text, so every lit pixel is the text's.
	Canvas->DrawRect(FLinearColor(0, 0, 0, 1), 0, 0, 640, 200);
	for (const FCase& Case : Cases)
	{
		Canvas->DrawText(Case.Text, FLinearColor::White, Case.X, Case.Y, nullptr, Case.Scale);
	}
	Renderer->BeginFrame();
	Renderer->DrawCanvas(*Canvas);
	Renderer->EndFrame();
	FRenderImage Image;
	ASSERT_TRUE(Renderer->ReadPixels(Image));

	for (const FCase& Case : Cases)
	{
		float W = 0.0f, H = 0.0f;
		Canvas->TextSize(nullptr, Case.Text, W, H, Case.Scale);
		const int32 X0 = static_cast<int32>(std::round(Case.X));
		const int32 Y0 = static_cast<int32>(std::round(Case.Y));
		// Look a margin around the measured box: nothing may spill out of it.
		const FLitBox Box = LitBox(Image, X0 - 8, Y0 - 8, X0 + static_cast<int32>(W) + 8, Y0 + static_cast<int32>(H) + 8);
		ASSERT_GT(Box.Lit, 0) << Case.Text;
		EXPECT_GE(Box.MinX, X0) << Case.Text;
		EXPECT_LE(Box.MaxX, X0 + static_cast<int32>(std::ceil(W))) << Case.Text;
		EXPECT_GE(Box.MinY, Y0) << Case.Text;
		EXPECT_LE(Box.MaxY, Y0 + static_cast<int32>(std::ceil(H))) << Case.Text;
		// Made at the drawn size, the strokes reach full white even when small.
		EXPECT_GT(Box.Bright, 2) << Case.Text << " at " << Case.Scale;
		// Catches text drawn too narrow, which the bounds above would let pass: a measured width
		// of 100 needs a span over 80.
		EXPECT_GT(Box.MaxX - Box.MinX, static_cast<int32>(W * 0.8f)) << "the text fills its measured width: " << Case.Text;
	}

	// A character beyond Latin-1 is its own glyph, not the question mark.
	Canvas->BeginFrame(View);
	// Covers the whole picture again, so nothing from the first frame can be counted.
	Canvas->DrawRect(FLinearColor(0, 0, 0, 1), 0, 0, 640, 200);
	Canvas->DrawText("\xD0\x96", FLinearColor::White, 10, 10, nullptr, 2.0f);
	Canvas->DrawText("?", FLinearColor::White, 110, 10, nullptr, 2.0f);
	Renderer->BeginFrame();
	Renderer->DrawCanvas(*Canvas);
	Renderer->EndFrame();
	ASSERT_TRUE(Renderer->ReadPixels(Image));
	// The split at x = 100 keeps the glyphs apart, one starting at 10 and the other at 110. Were
	// Zhe drawn as a question mark, the two spans would match and the check below would fail.
	const FLitBox Zhe = LitBox(Image, 0, 0, 100, 60);
	const FLitBox Question = LitBox(Image, 100, 0, 200, 60);
	EXPECT_GT(Zhe.MaxX - Zhe.MinX, Question.MaxX - Question.MinX + 6) << "Zhe is much wider than a question mark";
}

/*
 * Checks the Slate renderer in two forms: a null one that keeps the frame as a list of draw
 * elements, and an OpenGL one whose pixels are read back. Both paint the shared page at 1280 by
 * 720. The OpenGL test first creates a frame renderer, builds the Slate renderer on its window and
 * context, and paints between BeginFrame and EndFrame before it reads the image.
 */
#include "Rendering/SlateRenderer.h"
#include "Render/Renderer.h"
#include "SlateTestHelpers.h"
#include "Widgets/Input/SEditableTextBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace SlateTest;

TEST(SlateRendererTest, NullRendererKeepsTheFrameAsData)
{
	FPage Page;
	FWidgetLayer Layer;
	Layer.AddWidget(MakePage(Page, "Credits", "Made with care.", FText::GetEmpty(), "Close"), 100);
	TUniquePtr<FSlateRenderer> Renderer = FSlateRenderer::CreateNull();
	ASSERT_TRUE(Renderer->IsNull());
	Renderer->PaintLayer(Layer, FVector2D(1280.0, 720.0));
	const FSlateWindowElementList& Elements = Renderer->GetLastDrawElements();
	EXPECT_EQ(Elements.GetViewportSize(), FVector2D(1280.0, 720.0));
	// The empty status text leaves no entry in the list.
	EXPECT_EQ(Elements.GetTexts(), (TArray<FString>{"Credits", "Made with care.", "Close"}));
	// The page's plain brush covers the whole viewport first.
	const FSlateDrawElement& Backdrop = Elements.GetElements()[0];
	EXPECT_EQ(Backdrop.Kind, FSlateDrawElement::EKind::Box);
	EXPECT_EQ(Backdrop.Rect, FSlateRect(0.0f, 0.0f, 1280.0f, 720.0f));
	EXPECT_FLOAT_EQ(Backdrop.Color.A, 0.97f);
}

// One real frame on SDL's offscreen driver: a page and a chat line over a grey "world".
TEST(SlateRendererTest, PaintsAPageWithDearImGuiOffscreen)
{
	// Has to be set before the window is created. It replaces any value already there and stays
	// set for the rest of the process.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	FRendererOptions Options;
	Options.Width = 1280;
	Options.Height = 720;
	Options.bHiddenWindow = true;
	Options.bVSync = false;
	FString Reason;
	std::unique_ptr<IRenderer> Frame = FRenderer::Create(Options, &Reason);
	// Without a usable graphics driver the test is skipped; once a frame renderer exists, a
	// failure to create the Slate renderer fails the test.
	if (!Frame || Frame->IsNullRHI())
	{
		GTEST_SKIP() << "no offscreen OpenGL here: " << *Reason;
	}
	TUniquePtr<FSlateRenderer> Renderer = FSlateRenderer::CreateOpenGL(Frame->GetNativeWindow(), Frame->GetNativeContext(), &Reason);
	ASSERT_TRUE(Renderer) << *Reason;

	FPage Page;
	FWidgetLayer Layer;
	Layer.AddWidget(MakePage(Page, "Brackenmoor, Alpha 1",
		"Your hero is saved on this PC.\n\nThe first time you join a world, the server sends it to you (its pictures, music and voices), which can take a few minutes. The game then joins again by itself.\n\nEscape closes the game.",
		FText::FromString("Joining brackenmoor.example..."), "Try again"), 100);
	Frame->BeginFrame();
	Renderer->PaintLayer(Layer, FVector2D(1280.0, 720.0));
	Frame->EndFrame();

	FRenderImage Image;
	ASSERT_TRUE(Frame->ReadPixels(Image));
	// The process id keeps test runs at the same time from writing to one file.
	const FString Path = FString((std::filesystem::temp_directory_path() / ("bm-slate-page-" + std::to_string(getpid()) + ".png")).string());
	EXPECT_TRUE(Image.SavePNG(Path));
	// Only the variable's presence counts, so even an empty value keeps the picture.
	if (!getenv("BM_KEEP_SCREENSHOTS"))
	{
		std::filesystem::remove(std::string(*Path));
	}

	// The backdrop is the page colour; the title's glyphs are gold; the button is a lighter grey box.
	const FColor Corner = Image.GetPixel(5, 5);
	EXPECT_LE(Corner.R, 50);
	EXPECT_LE(Corner.B, 60);
	int32 Gold = 0;
	// Layout units can be used as pixels because the window and the layer have the same size.
	const FSlateRect Title = RectOf(Page.Title);
	for (int32 Y = int32(Title.Top); Y < int32(Title.Bottom); ++Y)
	{
		for (int32 X = int32(Title.Left); X < int32(Title.Left + 400); ++X)
		{
			const FColor C = Image.GetPixel(X, Y);
			// The title colour scaled to bytes is about (255, 209, 89); the loose limits also let
			// in glyph edges blended with the dark page.
			Gold += (C.R > 200 && C.G > 150 && C.B < 140) ? 1 : 0;
		}
	}
	EXPECT_GT(Gold, 200);
	const FSlateRect Button = RectOf(Page.Button);
	// Three pixels in from the corner is still inside the padding of 24 by 6, so the label cannot
	// be hit.
	const FColor ButtonCorner = Image.GetPixel(int32(Button.Left) + 3, int32(Button.Top) + 3);
	EXPECT_GT(ButtonCorner.R, Corner.R + 40);
}

// The inventory panel as the real renderer draws it over the sample world, through SDL's offscreen
// driver on Mesa (no display needed). The game has no switch that opens a panel, so the panel is
// opened here the way a player does: the Inventory key.
//
// BM_INVENTORY_SCREENSHOT=<file.png> keeps the picture; otherwise it is checked and removed.
#include "ControlsTestWorld.h"

#include "Render/Renderer.h"

#include <cstdlib>
#include <filesystem>

TEST(InventoryScreenshotTest, ThePanelOverTheSampleWorld)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	FTempProject Project;
	FControlsGame Game;
	FRendererOptions Options;
	Options.bHiddenWindow = true;
	Options.bVSync = false;
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = FRenderer::Create(Options, &Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "no OpenGL window: " << *Reason;
	}
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(Renderer->GetWidth(), Renderer->GetHeight());
	FRenderer::InstallTextMeasure(*Canvas);
	auto Draw = [&] {
		Game.GameInstance->DrawHUD(*Canvas);
		Renderer->RenderFrame(Game.GameInstance.get(), Canvas.get());
	};

	Game.Play();
	Game.Tick(0.5);
	ARpgPlayerCharacter* Hero = Game.Hero();
	ASSERT_TRUE(Hero);
	// A few finds in the bag, one of them a weapon this class can't use, and a second kind of potion.
	Hero->Bag = {FName("reed_bow"), FName("felt_hood"), FName("bog_boots"), FName("tin_moor_ring")};
	Hero->Equipment.Add(FName("chest"), FName("oiled_jerkin"));
	Hero->Consumables.Add(FName("honey_elixir"), 1);
	Hero->RecomputeStats(false);
	// The same view without the panel, to compare with.
	const int32 UnderX = 200 + 300, UnderY = 80 + 500;
	const int32 TipX = 200 + 450 + 32 + 18 + 300, TipY = 80 + 60 + 32 + 18 + 4;
	Draw();
	FRenderImage Before;
	ASSERT_TRUE(Renderer->ReadPixels(Before));
	Game.Tap(EKeys::I);
	ASSERT_EQ(Game.HUD()->OpenPanel, 2);
	// The mouse over the first bag cell (the panel's corner is at (200, 80)): its tooltip shows.
	Game.MoveMouse(200.0 + 450.0 + 32.0, 80.0 + 60.0 + 32.0);
	Draw();
	Draw();

	const char* Kept = std::getenv("BM_INVENTORY_SCREENSHOT");
	const FString File = Kept && *Kept ? FString(Kept) : FString((std::filesystem::temp_directory_path() / ("bm-inventory-" + std::to_string(getpid()) + ".png")).string().c_str());
	ASSERT_TRUE(Renderer->SaveScreenshot(File));
	FRenderImage Image;
	ASSERT_TRUE(Renderer->ReadPixels(Image));
	if (!(Kept && *Kept))
	{
		std::filesystem::remove(std::string(*File));
	}
	ASSERT_EQ(Image.Width, 1280);
	ASSERT_EQ(Image.Height, 720);
	// The panel's backing and the tooltip's darken the world under them; the trash cell is red.
	const auto Sum = [](const FColor& C) { return C.R + C.G + C.B; };
	EXPECT_LT(Sum(Image.GetPixel(UnderX, UnderY)), Sum(Before.GetPixel(UnderX, UnderY)) * 6 / 10) << "under the panel";
	EXPECT_LT(Sum(Image.GetPixel(TipX, TipY)), Sum(Before.GetPixel(TipX, TipY)) * 6 / 10) << "under the tooltip";
	const FColor TrashCell = Image.GetPixel(200 + 738 + 8, 80 + 378 + 8);
	EXPECT_GT(TrashCell.R, 2 * TrashCell.G + 20) << "the trash cell";
}

/*
 * Draws single HUD frames of a running game and checks the recorded canvas items: their order,
 * text, position, size and colour. The first test changes the hero's combat state or the game
 * state directly and draws again without ticking, so the times shown are exact and nothing has
 * overwritten the values. The second test calls the HUD's text, colour and picture helpers without
 * drawing.
 */
#include "ControlsTestWorld.h"

#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "RpgCombatComponent.h"

#include <memory>

namespace
{
// One HUD frame on a canvas that keeps what was drawn (the fixed 8-pixel text measure).
TArray<FCanvasItem> DrawFrame(FControlsGame& Game)
{
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(1280, 720);
	Game.GameInstance->DrawHUD(*Canvas);
	return Canvas->GetItems();
}

// Gives the position of the first text item that matches exactly, or INDEX_NONE. Items are kept in
// drawing order, so comparing two results tells which was drawn first.
int32 IndexOfText(const TArray<FCanvasItem>& Items, const FString& Text)
{
	for (int32 i = 0; i < Items.Num(); ++i)
	{
		if (Items[i].Kind == ECanvasItemKind::Text && Items[i].Text == Text)
		{
			return i;
		}
	}
	return INDEX_NONE;
}
} // namespace

TEST(HudTest, TheFrameDrawsItsElementsInOrderFromLiveState)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgPlayerCharacter* Hero = Game.Hero();
	ASSERT_TRUE(Hero && Game.HUD());
	Game.Tick(0.5);

	TArray<FCanvasItem> Items = DrawFrame(Game);
	const int32 Name = IndexOfText(Items, FString::Printf("%s   Level %d", *Hero->GetDisplayName(), Hero->Combat->Level));
	const int32 FirstKey = IndexOfText(Items, "1 / LMB");
	const int32 Hint = IndexOfText(Items, "Tab: target");
	ASSERT_NE(Name, INDEX_NONE);
	ASSERT_NE(FirstKey, INDEX_NONE) << "the first slot's key label ends in / LMB";
	ASSERT_NE(Hint, INDEX_NONE);
	EXPECT_LT(Name, FirstKey) << "the hero's block: name, bars, then the hotbar";
	EXPECT_LT(FirstKey, Hint) << "the game state's column comes after the hero's block";
	EXPECT_EQ(Items[Name].Scale, 1.2f);
	EXPECT_EQ(Items[Name].Font, UEngine::GetMediumFont());
	const int32 Log = IndexOfText(Items, Game.Controller()->Messages.IsEmpty() ? FString() : Game.Controller()->Messages[0]);
	EXPECT_GT(Log, Hint) << "the message log after the key hints";

	// A cooldown's remaining time on its slot, and the veil over it.
	const TArray<FRpgHotbarSlot> Bar = Hero->GetHotbar();
	ASSERT_FALSE(Bar.IsEmpty());
	ASSERT_TRUE(Bar[0].Ability);
	const FRpgAbilityDef& First = *Bar[0].Ability;
	Hero->Combat->Cooldowns.Add(First.Id, Hero->Combat->GetNow() + 2.5);
	Items = DrawFrame(Game);
	const int32 Remaining = IndexOfText(Items, "2.5");
	ASSERT_NE(Remaining, INDEX_NONE) << "the remaining seconds on the first slot";
	// The bar is centred on the 1280-pixel canvas with 158 pixels from one slot to the next and no
	// gap after the last, so its half width is 79 * Num - 4. With 4 slots that is 312: the first
	// slot starts at 328 and its cooldown text at 444.
	const float SlotX = 640.0f - (79.0f * Bar.Num() - 4.0f);
	EXPECT_FLOAT_EQ(Items[Remaining].X, SlotX + 116.0f);

	// The cast bar's fill is the cast's progress.
	Hero->Combat->CastInfo.Name = "Test cast";
	// One second gone of a four-second cast is a quarter, so the fill is 0.25 * 296 = 74 pixels
	// wide.
	Hero->Combat->CastInfo.Start = Hero->Combat->GetNow() - 1.0;
	Hero->Combat->CastInfo.End = Hero->Combat->GetNow() + 3.0;
	Items = DrawFrame(Game);
	const int32 CastText = IndexOfText(Items, "Test cast");
	ASSERT_NE(CastText, INDEX_NONE);
	// The fill is drawn directly before the cast's name, so it is the item one place earlier. The
	// health bar is found the same way below.
	const FCanvasItem& Fill = Items[CastText - 1];
	EXPECT_FLOAT_EQ(Fill.X, 640.0f - 150.0f + 2.0f);
	EXPECT_FLOAT_EQ(Fill.Y, 720.0f - 120.0f + 2.0f);
	EXPECT_NEAR(Fill.W, 0.25f * 296.0f, 1.0f);
	Hero->Combat->CastInfo = FRpgCastInfo();

	// The fallen banner last; a hero without health shows a full bar rather than nothing.
	Hero->Combat->bDead = true;
	Hero->Combat->MaxHealth = 0.0f;
	Hero->Combat->Health = 0.0f;
	Items = DrawFrame(Game);
	ASSERT_FALSE(Items.IsEmpty());
	EXPECT_EQ(Items.Last().Text, FString("You have fallen"));
	EXPECT_EQ(Items.Last().Scale, 2.0f);
	const int32 HealthText = IndexOfText(Items, "0 / 0");
	ASSERT_NE(HealthText, INDEX_NONE);
	EXPECT_FLOAT_EQ(Items[HealthText - 1].W, 316.0f) << "a NaN fraction fills the bar";

	// The pack status text hides everything else.
	Game.GameState()->PackStatusText = "This world needs a pack you don't have.\nAsk the host for it.";
	Items = DrawFrame(Game);
	ASSERT_EQ(Items.Num(), 2) << "only the status lines";
	EXPECT_EQ(Items[0].Text, FString("This world needs a pack you don't have."));
	EXPECT_EQ(Items[0].Scale, 1.4f);
	EXPECT_FLOAT_EQ(Items[1].Y, 720.0f * 0.3f + 30.0f);
	EXPECT_EQ(Items[1].Color, FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST(HudTest, WrapTextBreaksAtWordsByTheMeasure)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgHUD* HUD = Game.HUD();
	ASSERT_TRUE(HUD);
	// The fixed measure: 8 pixels a character at scale 1.
	EXPECT_TRUE(HUD->WrapText("  \n ", 100.0f, 1.0f).IsEmpty());
	// "aaaa bbbb" is 9 characters, 9 * 8 = 72 pixels, so a line may fill the width exactly. Adding
	// " cccc" would need 112.
	EXPECT_EQ(HUD->WrapText("aaaa bbbb cccc", 72.0f, 1.0f), TArray<FString>({"aaaa bbbb", "cccc"})) << "exactly 72 fits";
	// Five characters fit in 40 pixels. A longer word is not cut but gets a line to itself and
	// runs over the width.
	EXPECT_EQ(HUD->WrapText("a unbreakableword b", 40.0f, 1.0f), TArray<FString>({"a", "unbreakableword", "b"}));
	EXPECT_EQ(HUD->WrapText("one\ntwo", 1000.0f, 1.0f), TArray<FString>({"one two"}));
	EXPECT_EQ(ARpgHUD::RarityColor(FName("EPIC")), FLinearColor(0.75f, 0.35f, 1.0f, 1.0f));
	// An unknown rarity falls back to grey, while the line above shows that case does not matter.
	EXPECT_EQ(ARpgHUD::RarityColor(FName("junk")), FLinearColor(0.75f, 0.75f, 0.75f, 1.0f));
	EXPECT_EQ(HUD->GetPicture("../../etc/passwd.png"), nullptr);
	EXPECT_TRUE(HUD->MissingPictures.Contains(FString("../../etc/passwd.png")));
}

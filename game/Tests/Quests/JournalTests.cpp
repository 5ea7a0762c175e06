/*
 * Flattens each line from BuildJournalLines into indent, colour letter, scale and text, and
 * compares the result for one hero in three successive states: an empty journal, two side quests
 * in progress, and a main quest taken after a hand-in. Each state builds on the one before, so the
 * steps can't be reordered.
 */
#include "QuestTestWorld.h"
#include "RpgHUD.h"

TEST_F(FQuestGame, JournalLinesForAScriptedState)
{
	ARpgHUD* HUD = Copy.Controller()->GetHUD<ARpgHUD>();
	ASSERT_NE(HUD, nullptr);
	auto Lines = [&] {
		FString Out;
		for (const ARpgHUD::FJournalLine& Line : HUD->BuildJournalLines(Hero, 700.0f))
		{
			// Only exact matches of yellow and grey get their letter; anything else reads as W.
			const char* Colour = Line.Color == FLinearColor(1.0f, 0.85f, 0.2f, 1.0f) ? "Y" : Line.Color == FLinearColor(0.6f, 0.6f, 0.6f, 1.0f) ? "G" : "W";
			Out += FString::Printf("%s%s|%.2f|%s\n", Line.Indent > 0.0f ? "  " : "", Colour, Line.Scale, *Line.Text);
		}
		return Out;
	};
	EXPECT_EQ(Lines(),
		"Y|1.10|Quest Journal   (J to close)\n"
		"G|0.85|No quests yet. Townspeople with a ! over their heads have work for you.\n"
		"W|0.50|\n"
		"Y|0.85|Main story: talk to Maudie Thistlewood in Hobb's Cross.\n");

	Q->AddQuest(Quest("rat_cull"));
	Q->OnEnemyKilled(FName("gorse_rat"));
	Q->AddQuest(Quest("stone_look"));
	Q->OnReachedPlace(FName("lantern_stone"));
	EXPECT_EQ(Lines(),
		"Y|1.10|Quest Journal   (J to close)\n"
		"W|0.50|\n"
		"W|0.95|Side: Rat Cull   (level 2)\n"
		"  G|0.80|Cull the rats.\n"
		"  W|0.85|[ ] Kill Gorse Rats  1 / 3\n"
		"W|0.50|\n"
		"W|0.95|Side: Look at the Stone   (level 1)\n"
		"  G|0.80|Look at the stone.\n"
		"  G|0.85|[x] Look at the Lantern Stone\n"
		"  Y|0.85|Return to Tolly Burrage in Hobb's Cross.\n"
		"W|0.50|\n"
		"Y|0.85|Main story: talk to Maudie Thistlewood in Hobb's Cross.\n");

	ARpgNpcCharacter* Tolly = Npc("gaffer_tolly");
	StandBeside(Tolly, 100.0);
	// Hands in the finished stone_look, which is what the closing "1 of 4" counts. The main quest
	// is then added directly, without its offer.
	Q->TalkTo(Tolly);
	Q->AddQuest(Quest("moot_word"));
	const FString After = Lines();
	EXPECT_TRUE(After.StartsWith("Y|1.10|Quest Journal   (J to close)\nW|0.50|\nY|0.95|Main: Word for the Moot   (level 1)\n")) << *After << "main quests come first";
	EXPECT_FALSE(After.Contains("Main story:")) << "no hint while a main quest is open";
	EXPECT_TRUE(After.EndsWith("W|0.50|\nG|0.80|Quests completed: 1 of 4\n")) << *After;
}

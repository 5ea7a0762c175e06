/*
 * Drives the quest component through talks, kills, places and saved journals, and checks the
 * dialogue, progress, markers and messages that come out. TalkTo is the single entry for a press
 * of the talk key: depending on the open dialogue and the journal it offers, accepts, reminds,
 * chats, hands in or closes. Kills and reached places move objectives without a dialogue.
 * Copy.Shown collects messages for the whole test, so a count of 1 means said once since the
 * start, and the rows of a table build on the state left by earlier ones.
 */
#include "QuestTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameMode.h"
#include "Serialization/JsonSerializer.h"

namespace
{
// The spoken line a step asked for, from the babble line it logs on a copy without sound.
FString LastSpeechId(const FLogCapture& Log)
{
	const FString Marker = "No spoken line audio/speech/";
	FString Id;
	// There is no early exit, so the latest matching line wins and older speech in the same log
	// does no harm. A line ending in audio/speech/quest_rat_cull_offer.wav gives
	// quest_rat_cull_offer; no match gives an empty string.
	for (const FLogLine& Line : Log.GetLines())
	{
		if (Line.Text.StartsWith(Marker))
		{
			Id = Line.Text.Mid(Marker.Len());
			Id = Id.Left(Id.Find(".wav"));
		}
	}
	return Id;
}
} // namespace

TEST_F(FQuestGame, DialogueStepsFollowTheirPriorityOrder)
{
	ARpgNpcCharacter* Maudie = Npc("elder_maudie");
	ARpgNpcCharacter* Tolly = Npc("gaffer_tolly");
	ASSERT_TRUE(Maudie && Tolly);
	const FString Speaker = "Maudie Thistlewood, Moot-Elder of Hobb's Cross";
	// Rewards are checked as a difference, so the test doesn't depend on what the hero starts
	// with.
	const int32 GoldBefore = Hero->Gold;
	EXPECT_EQ(Q->GetQuestMarker(FName("elder_maudie")), "!");

	struct FStep
	{
		ARpgNpcCharacter* Who;
		ERpgDialogueKind Kind;
		const char* Text;
		const char* Note;
		const char* Speech;
	};
	// Each row is one press, and its result depends on all the rows before it, so a row can't be
	// moved or removed alone. A second press on an open offer accepts it. Tolly's offer is left by
	// going back to Maudie, so stone_look is never taken and his errand plays no part in the final
	// checks.
	const FStep Steps[] = {
		// The main quest is offered first, though the side quest comes first in the pack...
		{Maudie, ERpgDialogueKind::Offer, "Go and ask Tolly.", "Main quest: Word for the Moot (level 1).   E: accept   Walk away: not now", "quest_moot_word_offer"},
		{Maudie, ERpgDialogueKind::Accepted, "Ask Tolly, then tell Maudie.", "Quest accepted: Word for the Moot. Press J to see it in your journal.", "quest_moot_word_accepted"},
		// ...then the side quest; the locked one waits for the main quest.
		{Maudie, ERpgDialogueKind::Offer, "Rats again.", "Side quest: Rat Cull (level 2).   E: accept   Walk away: not now", "quest_rat_cull_offer"},
		{Maudie, ERpgDialogueKind::Accepted, "Cull the rats.", "Quest accepted: Rat Cull. Press J to see it in your journal.", "quest_rat_cull_accepted"},
		// "Tell Maudie" waits behind "Ask Tolly"; after an acceptance no reminder: the greeting.
		{Maudie, ERpgDialogueKind::Chat, "Wipe your boots, traveller. Hobb's Cross has troubles enough without mud on the moot-stone.", "E: more", "elder_maudie_greeting"},
		{Maudie, ERpgDialogueKind::Chat, "My grandmother's grandmother saw the king sunk. Or so she said, and she was never wrong about anything that mattered.", "E: more", "elder_maudie_line_1"},
		// Tolly's talk objective advances; he offers his own errand.
		{Tolly, ERpgDialogueKind::Offer, "Go and look.", "Side quest: Look at the Stone (level 1).   E: accept   Walk away: not now", "quest_stone_look_offer"},
		// Back at Maudie, "Tell Maudie" finishes the quest and the same press hands it in: gold, item, XP.
		{Maudie, ERpgDialogueKind::Complete, "So that's what he said.", "Quest complete! Rewards: 25 gold, 50 XP, Shepherd's Felt Hood.   E: continue", "quest_moot_word_complete"},
		// The locked quest opens; without objectives it is handed in on the next press after taking it.
		{Maudie, ERpgDialogueKind::Offer, "Stay a moment.", "Side quest: Thanks Only (level 1).   E: accept   Walk away: not now", "quest_thanks_only_offer"},
		{Maudie, ERpgDialogueKind::Accepted, "Just thanks.", "Quest accepted: Thanks Only. Press J to see it in your journal.", "quest_thanks_only_accepted"},
		{Maudie, ERpgDialogueKind::Complete, "Thank you.", "Quest complete!   E: continue", "quest_thanks_only_complete"},
		// Nothing to offer: after a hand-in the unfinished quest is brought up...
		{Maudie, ERpgDialogueKind::Progress, "More rats.", "Rat Cull is not finished yet (J: journal).", "quest_rat_cull_progress"},
		// ...but not twice running.
		{Maudie, ERpgDialogueKind::Chat, "Wipe your boots, traveller. Hobb's Cross has troubles enough without mud on the moot-stone.", "E: more", "elder_maudie_greeting"},
	};
	int32 n = 0;
	for (const FStep& Step : Steps)
	{
		// The hero is placed again before each press, as the speaker changes between rows and an
		// offer doesn't survive walking too far away.
		StandBeside(Step.Who, 100.0);
		Q->TalkTo(Step.Who);
		const FRpgDialogue& D = Q->GetDialogue();
		EXPECT_TRUE(D.bOpen) << n;
		EXPECT_EQ(D.Npc.Get(), Step.Who) << n;
		EXPECT_EQ(D.Kind, Step.Kind) << n;
		EXPECT_EQ(D.Text, FString(Step.Text)) << n;
		EXPECT_EQ(D.Note, FString(Step.Note)) << n;
		EXPECT_EQ(LastSpeechId(Copy.Shown), FString(Step.Speech)) << n;
		if (Step.Who == Maudie)
		{
			EXPECT_EQ(D.Speaker, Speaker) << n;
		}
		++n;
	}
	// Compared as an ordered list: quests are listed in the order they were handed in.
	EXPECT_EQ(Q->GetDone(), TArray<FName>({FName("moot_word"), FName("thanks_only")}));
	EXPECT_EQ(Hero->Gold, GoldBefore + 25);
	// The hood may be put on or go into the bag; either counts as having received it.
	EXPECT_TRUE(Hero->Equipment.FindRef(FName("head")) == FName("felt_hood") || Hero->Bag.Contains(FName("felt_hood")));
	EXPECT_EQ(Copy.CountMessages("Ask Tolly: done."), 1);
	EXPECT_EQ(Copy.CountMessages("Quest complete: Word for the Moot. You get 25 gold, 50 XP, Shepherd's Felt Hood."), 1);
	EXPECT_EQ(Copy.CountMessages("Quest complete: Thanks Only."), 1);
	// An active but unfinished quest gives no marker, and the other two quests she had to offer
	// are done.
	EXPECT_EQ(Q->GetQuestMarker(FName("elder_maudie")), "") << "only the unfinished rat cull is left with her";
}

TEST_F(FQuestGame, ChatLinesRunOutAndTheDialogueCloses)
{
	ARpgNpcCharacter* Tolly = Npc("gaffer_tolly");
	const FRpgNpcDef& Def = *Copy.Packs()->FindNpc(FName("gaffer_tolly"));
	ASSERT_EQ(Def.Lines.Num(), 2);
	StandBeside(Tolly, 100.0);
	// Added directly, so the first talk has an unfinished quest to remind about and no offer
	// stands in the way.
	Q->AddQuest(Quest("stone_look"));
	Q->TalkTo(Tolly);
	EXPECT_EQ(Q->GetDialogue().Kind, ERpgDialogueKind::Progress) << "a fresh talk reminds";
	Q->TalkTo(Tolly);
	EXPECT_EQ(Q->GetDialogue().Text, Def.Greeting);
	Q->TalkTo(Tolly);
	EXPECT_EQ(Q->GetDialogue().Text, Def.Lines[0]);
	Q->TalkTo(Tolly);
	EXPECT_EQ(Q->GetDialogue().Text, Def.Lines[1]);
	// Speech names count lines from 1 while the array counts from 0, so Lines[1] is spoken as
	// line_2.
	EXPECT_EQ(LastSpeechId(Copy.Shown), "gaffer_tolly_line_2");
	// The fifth press: reminder, greeting and two lines have used up the first four.
	Q->TalkTo(Tolly);
	EXPECT_FALSE(Q->GetDialogue().bOpen) << "a press after the last line closes";
}

TEST_F(FQuestGame, WalkingAwayFromAnOfferClosesItUntaken)
{
	ARpgNpcCharacter* Maudie = Npc("elder_maudie");
	StandBeside(Maudie, 100.0);
	Q->TalkTo(Maudie);
	ASSERT_EQ(Q->GetDialogue().Kind, ERpgDialogueKind::Offer);
	// The bound is 1.6 times the talk range in single precision: 560.0000083.
	StandBeside(Maudie, 560.0);
	// The distance is judged in the component's tick, so each move needs a tick after it before
	// the dialogue can react.
	Q->TickComponent(0.25f, LEVELTICK_All, nullptr);
	EXPECT_TRUE(Q->GetDialogue().bOpen);
	// Just past the bound, where 560.0 was still within it.
	StandBeside(Maudie, 560.001);
	Q->TickComponent(0.25f, LEVELTICK_All, nullptr);
	EXPECT_FALSE(Q->GetDialogue().bOpen);
	// Closing an offer must not count as accepting it.
	EXPECT_TRUE(Q->GetActive().IsEmpty());
}

TEST_F(FQuestGame, KillsAndPlacesAdvanceObjectives)
{
	// The order of adding fixes the indexes used below: rat_cull is entry 0 and stone_look entry
	// 1.
	Q->AddQuest(Quest("rat_cull"));
	Q->AddQuest(Quest("stone_look"));
	const struct
	{
		const char* Enemy;
		int32 Count;
		const char* Said; // null: nothing new said
	} Kills[] = {
		{"gorse_rat", 1, "Kill Gorse Rats: 1 / 3"},
		{"heath_brigand", 1, nullptr},
		{"gorse_rat", 2, "Kill Gorse Rats: 2 / 3"},
		{"gorse_rat", 3, "Rat Cull: all done. Return to Maudie Thistlewood in Hobb's Cross."},
		{"gorse_rat", 3, nullptr},
	};
	for (const auto& Kill : Kills)
	{
		// Taken before the kill, so a silent row can demand that no line at all was logged, not
		// merely that one message is absent.
		const int32 Before = Copy.Shown.GetLines().Num();
		Q->OnEnemyKilled(FName(Kill.Enemy));
		EXPECT_EQ(Q->GetActive()[0].Progress[0], Kill.Count) << Kill.Enemy;
		if (Kill.Said)
		{
			EXPECT_EQ(Copy.CountMessages(Kill.Said), 1) << Kill.Said;
		}
		else
		{
			EXPECT_EQ(Copy.Shown.GetLines().Num(), Before) << "nothing to tell";
		}
	}
	// Maudie still has the main quest to offer, which alone would show "!".
	EXPECT_EQ(Q->GetQuestMarker(FName("elder_maudie")), "?") << "a quest to hand in wins over one to offer";
	Q->OnReachedPlace(FName("hollin_moor"));
	EXPECT_EQ(Q->GetActive()[1].Progress[0], 0);
	Q->OnReachedPlace(FName("LANTERN_STONE"));
	EXPECT_EQ(Q->GetActive()[1].Progress[0], 1) << "names compare without case";
	EXPECT_EQ(Copy.CountMessages("Look at the Stone: all done. Return to Tolly Burrage in Hobb's Cross."), 1);
}

TEST_F(FQuestGame, TheGameModesKillReachesTheJournal)
{
	Q->AddQuest(Quest("rat_cull"));
	const FRpgEnemyDef* Rat = Copy.Packs()->FindEnemy(FName("gorse_rat"));
	ASSERT_NE(Rat, nullptr);
	// The journal is never told directly here: the death, with the hero's combat component as the
	// killer, has to reach it through the game's own handling.
	Copy.GameMode()->SpawnEnemy(*Rat, 1, Hero->GetActorLocation() + FVector(3000.0, 0.0, 0.0))->Combat->Die(Hero->Combat);
	EXPECT_EQ(Q->GetActive()[0].Progress[0], 1);
}

TEST_F(FQuestGame, TalkTargetIsTheNearestWithinReach)
{
	ARpgNpcCharacter* Maudie = Npc("elder_maudie");
	// Everyone else goes some 7000 units off, so Maudie is the only one who can be in reach and a
	// null result below can't be hidden by a neighbour.
	for (ARpgNpcCharacter* Other : Copy.All<ARpgNpcCharacter>())
	{
		if (Other != Maudie)
		{
			Other->SetActorLocation(Maudie->GetActorLocation() + FVector(5000.0, 5000.0, 0.0), false, nullptr, ETeleportType::TeleportPhysics);
		}
	}
	StandBeside(Maudie, 350.0);
	// Measured in three dimensions the distance would now be about 966, far out of reach; only the
	// flat 350 may count.
	Hero->SetActorLocation(Hero->GetActorLocation() + FVector(0.0, 0.0, 900.0), false, nullptr, ETeleportType::TeleportPhysics);
	EXPECT_EQ(Hero->FindTalkTarget(), Maudie) << "350 is in reach, and height does not count";
	StandBeside(Maudie, 350.01);
	EXPECT_EQ(Hero->FindTalkTarget(), nullptr);
}

TEST_F(FQuestGame, SavedJournalLoadsWhatIsSound)
{
	Q->AddQuest(Quest("rat_cull"));
	Q->OnEnemyKilled(FName("gorse_rat"));
	const FString Saved = FJsonSerializer::ToCondensedString(Q->SaveState());
	// Only ids and counts are stored; the quest's texts and required counts come from the pack on
	// loading.
	EXPECT_EQ(Saved, R"({"active":[{"id":"rat_cull","progress":[1]}],"done":[]})");

	struct FCase
	{
		const char* Json;
		const char* Active; // "id:count,count;id:..."
		const char* Done;
	};
	// The rat quest needs 3 kills, so 7 and 1e300 both load as 3. In the row with thanks_only
	// before moot_word both are kept in that order, so a requirement may stand later in the list.
	// A value of the wrong type, as in the last row, reads as an empty list.
	const FCase Cases[] = {
		// Counts are cut to whole numbers, capped at the objective's count, and below 1 read as 0.
		{R"({"active":[{"id":"rat_cull","progress":[7]}]})", "rat_cull:3", ""},
		{R"({"active":[{"id":"rat_cull","progress":[0.5]}]})", "rat_cull:0", ""},
		{R"({"active":[{"id":"rat_cull","progress":[-4]}]})", "rat_cull:0", ""},
		{R"({"active":[{"id":"rat_cull","progress":[1e300]}]})", "rat_cull:3", ""},
		// A quest listed again and again is taken once, so it can't be handed in more than once.
		{R"({"active":[{"id":"rat_cull","progress":[3]},{"id":"rat_cull","progress":[3]},{"id":"RAT_CULL","progress":[3]}]})", "rat_cull:3", ""},
		// One already handed in, or unknown, is dropped.
		{R"({"active":[{"id":"moot_word"},{"id":"nope"}],"done":["moot_word","moot_word","nope"]})", "", "moot_word"},
		// A quest whose requirement was never handed in can't be taken or done.
		{R"({"active":[{"id":"thanks_only"}]})", "", ""},
		{R"({"done":["thanks_only"]})", "", ""},
		{R"({"done":["thanks_only","moot_word"]})", "", "thanks_only,moot_word"},
		{R"({"active":"x","done":{"a":1}})", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		TSharedPtr<FJsonObject> Object;
		// Stops the test on a parse failure, because Object is dereferenced right after.
		ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Case.Json)), Object)) << Case.Json;
		// Loading replaces the whole journal instead of adding to it. All rows use the same
		// component, and each expects nothing from the row before.
		Q->LoadState(*Object);
		FString Active, Done;
		for (const FRpgActiveQuest& Entry : Q->GetActive())
		{
			Active += (Active.IsEmpty() ? "" : ";") + Entry.QuestId.ToString() + ":";
			for (int32 i = 0; i < Entry.Progress.Num(); ++i)
			{
				Active += (i ? "," : "") + FString::FromInt(Entry.Progress[i]);
			}
		}
		for (FName Id : Q->GetDone())
		{
			Done += (Done.IsEmpty() ? "" : ",") + Id.ToString();
		}
		EXPECT_EQ(Active, FString(Case.Active)) << Case.Json;
		EXPECT_EQ(Done, FString(Case.Done)) << Case.Json;
	}
}

TEST_F(FQuestGame, TestFinishQuestFinishesTheFirstOpenOne)
{
	// With an empty journal this only explains itself, and nothing is changed.
	Q->TestFinishQuest();
	EXPECT_EQ(Copy.CountMessages("Test: no quest to finish. Take one from a townsperson with a ! over their head."), 1);
	Q->AddQuest(Quest("rat_cull"));
	// Completes the objectives but does not hand the quest in, so the usual "all done" message
	// appears and the quest stays in the journal.
	Q->TestFinishQuest();
	EXPECT_EQ(Copy.CountMessages("Test: finished the steps of Rat Cull."), 1);
	EXPECT_EQ(Copy.CountMessages("Rat Cull: all done. Return to Maudie Thistlewood in Hobb's Cross."), 1);
	// The quest is still listed but has no open step left, which gives a different answer from the
	// empty journal above.
	Q->TestFinishQuest();
	EXPECT_EQ(Copy.CountMessages("Test: every quest in the journal is ready to hand in."), 1);
}

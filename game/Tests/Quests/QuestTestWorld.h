/*
 * Builds a throwaway quest pack on disk and a test fixture that plays a match on it. The pack's
 * constructor copies the sample pack to a temporary folder and replaces its quests.json; SetUp
 * then loads that folder, starts play and caches the hero and its quest component. Tests look up
 * quests and townspeople by id and move the hero with StandBeside. The load comes before Play so
 * that the match starts on the scripted quests, and the cached pointers can be used only once
 * SetUp has passed.
 */
#pragma once

#include "MatchTestWorld.h"
#include "RpgNpcCharacter.h"
#include "RpgQuestComponent.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

// The sample pack copied to a folder of its own with a scripted quests.json: several quests of one
// townsperson (Maudie), a side quest before a main one, one locked behind the main one, one without
// objectives, and a go-to errand of another townsperson (Tolly).
struct FScriptedPack
{
	std::filesystem::path Dir;

	FScriptedPack()
	{
		// The process id keeps test programs running side by side apart, the serial keeps the
		// packs of one process apart.
		static int32 Serial = 0;
		Dir = std::filesystem::temp_directory_path() / ("bm-quests-" + std::to_string(getpid()) + "-" + std::to_string(++Serial));
		// A folder left by an earlier process with the same id would make the copy fail, since
		// copying without an overwrite option refuses files that exist.
		std::filesystem::remove_all(Dir);
		std::filesystem::copy(std::string(*SamplePackFolder()), Dir, std::filesystem::copy_options::recursive);
		// The temporary stream is closed at the end of this statement, so the file is complete on
		// disk before a test loads it.
		std::ofstream(Dir / "quests.json", std::ios::trunc) << R"({"quests": [
 {"id": "rat_cull", "name": "Rat Cull", "is_main": false, "level": 2, "giver": "elder_maudie", "turn_in": "elder_maudie",
  "summary": "Cull the rats.", "offer": "Rats again.", "progress": "More rats.", "complete": "No more rats.",
  "objectives": [{"type": "kill", "target": "gorse_rat", "count": 3, "text": "Kill Gorse Rats"}], "reward": {"xp": 0, "gold": 10}},
 {"id": "moot_word", "name": "Word for the Moot", "is_main": true, "level": 1, "giver": "elder_maudie", "turn_in": "elder_maudie",
  "summary": "Ask Tolly, then tell Maudie.", "offer": "Go and ask Tolly.", "progress": "Tolly first.", "complete": "So that's what he said.",
  "objectives": [{"type": "talk", "target": "gaffer_tolly", "count": 1, "text": "Ask Tolly"}, {"type": "talk", "target": "elder_maudie", "count": 1, "text": "Tell Maudie"}],
  "reward": {"xp": 50, "gold": 25, "item": "felt_hood"}},
 {"id": "thanks_only", "name": "Thanks Only", "is_main": false, "level": 1, "requires": "moot_word", "giver": "elder_maudie", "turn_in": "elder_maudie",
  "summary": "Just thanks.", "offer": "Stay a moment.", "progress": "Well?", "complete": "Thank you.", "objectives": [], "reward": {"xp": 0, "gold": 0}},
 {"id": "stone_look", "name": "Look at the Stone", "is_main": false, "level": 1, "giver": "gaffer_tolly", "turn_in": "gaffer_tolly",
  "summary": "Look at the stone.", "offer": "Go and look.", "progress": "Looked yet?", "complete": "Good.",
  "objectives": [{"type": "go_to", "target": "lantern_stone", "count": 1, "text": "Look at the Lantern Stone"}], "reward": {"xp": 20, "gold": 0}}
]})";
	}
	~FScriptedPack() { std::filesystem::remove_all(Dir); }
	FString Folder() const { return FString(Dir.string().c_str()); }
};

// A standalone match on the scripted pack with the hero standing by a townsperson.
struct FQuestGame : ::testing::Test
{
	// Declared before Copy, so it is destroyed after it: the folder outlives the match that was
	// loaded from it.
	FScriptedPack Scripted;
	FMatchCopy Copy;
	ARpgPlayerCharacter* Hero = nullptr;
	URpgQuestComponent* Q = nullptr;

	void SetUp() override
	{
		TArray<FString> Errors;
		ASSERT_TRUE(Copy.Packs()->LoadPack(Scripted.Folder(), Errors)) << (Errors.IsEmpty() ? "" : *Errors[0]);
		Copy.Play();
		Hero = Copy.Hero();
		ASSERT_NE(Hero, nullptr);
		Q = Hero->Quests;
		ASSERT_NE(Q, nullptr);
	}
	ARpgNpcCharacter* Npc(const char* Id) const
	{
		for (ARpgNpcCharacter* Found : Copy.All<ARpgNpcCharacter>())
		{
			if (Found->GetNpcId() == FName(Id))
			{
				return Found;
			}
		}
		ADD_FAILURE() << "no townsperson " << Id;
		return nullptr;
	}
	const FRpgQuestDef& Quest(const char* Id) const { return *Copy.Packs()->FindQuest(FName(Id)); }
	void StandBeside(const AActor* Other, double Distance)
	{
		Hero->SetActorLocation(Other->GetActorLocation() + FVector(Distance, 0.0, 0.0), false, nullptr, ETeleportType::TeleportPhysics);
	}
};

/*
 * Runs a host and a client as separate FNetCopy objects inside one test process and checks what
 * the game state carries between them: the world layout, pack mismatch texts, the pack download,
 * effects and townspeople. Networked tests keep one order: load the host's pack, call HostWorld to
 * listen and publish the layout, join the client, then Pump both copies until a condition holds. A
 * pack must be loaded before HostWorld, which makes the layout from whatever is loaded at that
 * moment. The remaining tests use a single copy to check local play, place names and the pack load
 * message.
 */
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgEffectBurst.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgNpcCharacter.h"
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "RpgPackShare.h"
#include "RpgPackSubsystem.h"
#include "NetTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

// A host's game mode whose game state is the game's own.
class AGameStateTestMode : public AGameModeBase
{
	GENERATED_BODY(AGameStateTestMode, AGameModeBase)

public:
	// HostWorld and PlayStandalone select this mode by its class name without the leading A, so
	// renaming the class means changing both strings.
	AGameStateTestMode() { GameStateClass = ARpgGameState::StaticClass(); }
};

namespace
{
FString SamplePack()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
}

// Null until the copy has a world with an ARpgGameState. Wait conditions therefore test Joined
// first, and && keeps their later dereferences from running too early.
ARpgGameState* GameStateOf(const FNetCopy& Copy)
{
	return Copy.World() ? Copy.World()->GetGameState<ARpgGameState>() : nullptr;
}

// Needs only the game instance, not a world, which lets tests load packs before hosting or
// joining.
URpgPackSubsystem* PacksOf(const FNetCopy& Copy)
{
	return Copy.GameInstance->GetSubsystem<URpgPackSubsystem>();
}

bool LoadPack(const FNetCopy& Copy, const FString& Folder)
{
	TArray<FString> Errors;
	return PacksOf(Copy)->LoadPack(Folder, Errors);
}

// A listen server on a free port that publishes the world of its loaded pack (or none, with PackError).
// Gives the port, or 0 when it can't host.
int32 HostWorld(FNetCopy& Copy, const FString& PackError = FString())
{
	const int32 Port = FreePort();
	if (!Copy.Host(Port, "GameStateTestMode") || !GameStateOf(Copy))
	{
		// ADD_FAILURE is used because gtest's ASSERT macros return void and can't stand in a
		// function that returns int32. The caller's check for port 0 is what ends the test.
		ADD_FAILURE() << "no game state on the host";
		return 0;
	}
	// Without a loaded pack the layout stays default, and a layout with no regions turns the
	// second argument of SetWorldLayout to true.
	const FRpgWorldLayout Layout = PacksOf(Copy)->bLoaded ? FRpgWorldLayout::Make(PacksOf(Copy)->Pack, false) : FRpgWorldLayout();
	GameStateOf(Copy)->SetWorldLayout(Layout, Layout.Regions.IsEmpty(), PackError);
	return Port;
}

// The template level on its own, with the game's game state.
void PlayStandalone(FNetCopy& Copy)
{
	FString Error;
	// A failed ASSERT returns from this helper only, and the calling test carries on.
	ASSERT_TRUE(Copy.GameInstance->LoadMap("/Game/Maps/Template", "?game=GameStateTestMode", Error)) << *Error;
	ASSERT_NE(GameStateOf(Copy), nullptr);
}

bool Joined(const FNetCopy& Client)
{
	// NM_Client rules out a world the copy runs by itself, so a leftover local level doesn't count
	// as joined.
	return Client.World() && Client.World()->GetNetMode() == NM_Client && GameStateOf(Client) && GameStateOf(Client)->bServerReady;
}

constexpr double Patience = 5.0;

// A copy of the sample pack whose manifest carries another seed.
class FReseededPack
{
public:
	FReseededPack()
	{
		// The process id keeps test processes running side by side out of each other's folder. Two
		// of these objects alive in one process would share it.
		Folder = (std::filesystem::temp_directory_path() / ("bm-reseeded-" + std::to_string(::getpid()))).string();
		// A folder left by an earlier run has to go first, because a copy with only the recursive
		// option fails on files that already exist.
		std::filesystem::remove_all(Folder);
		std::filesystem::copy(std::string(*SamplePack()), Folder, std::filesystem::copy_options::recursive);
		const std::string Manifest = Folder + "/manifest.json";
		FString Text;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, Manifest.c_str()));
		const int32 At = Text.Find("\"seed\"");
		EXPECT_NE(At, INDEX_NONE);
		const int32 Colon = Text.Find(":", ESearchCase::IgnoreCase, ESearchDir::FromStart, At);
		// Skips the old value up to the comma, newline or brace after it. For "seed": 42, counted
		// from the first quote, the colon is at 6 and End runs from 7 to the comma at 10, giving
		// "seed": 987654, with the rest unchanged.
		int32 End = Colon + 1;
		while (End < Text.Len() && Text[End] != ',' && Text[End] != '\n' && Text[End] != '}')
		{
			++End;
		}
		Text = Text.Left(Colon + 1) + " 987654" + Text.RightChop(End);
		EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Manifest.c_str()));
	}
	// Tests declare this object before their copies, so it is destroyed last and the folder
	// outlives the host that loaded from it.
	~FReseededPack() { std::filesystem::remove_all(Folder); }
	FString Path() const { return FString(Folder); }

private:
	std::string Folder;
};
} // namespace

TEST(GameStateWorldTest, AClientWithTheSamePackBuildsTheSameWorld)
{
	FNetCopy HostCopy;
	ASSERT_TRUE(LoadPack(HostCopy, SamplePack()));
	const int32 Port = HostWorld(HostCopy);
	ASSERT_NE(Port, 0);
	EXPECT_TRUE(GameStateOf(HostCopy)->bWorldBuilt);
	EXPECT_FALSE(GameStateOf(HostCopy)->PackId.IsNone());

	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	Client.Join(Port);
	// Joining and building are separate conditions: a client can be joined while its world stays
	// unbuilt, as the different seed test shows.
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && GameStateOf(Client)->bWorldBuilt; }, Patience));
	EXPECT_EQ(GameStateOf(Client)->Layout.Seed, GameStateOf(HostCopy)->Layout.Seed);
	EXPECT_EQ(GameStateOf(Client)->PackId, GameStateOf(HostCopy)->PackId);
	EXPECT_TRUE(GameStateOf(Client)->GetPackStatusText().IsEmpty());
}

TEST(GameStateWorldTest, ADifferentSeedIsExplainedWhenTheHostDoesNotServeItsPack)
{
	FReseededPack Reseeded;
	FNetCopy HostCopy;
	ASSERT_TRUE(LoadPack(HostCopy, Reseeded.Path()));
	const int32 Port = HostWorld(HostCopy);
	ASSERT_NE(Port, 0);

	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	// Capturing starts before Join so that an error logged early in the connection is not missed.
	FLogCapture Log;
	Client.Join(Port);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && !GameStateOf(Client)->PackStatusText.IsEmpty(); }, Patience));
	const FString Text = GameStateOf(Client)->GetPackStatusText();
	// Matches the end of one line and the start of the next, so this also pins the line break
	// between reason and advice.
	EXPECT_TRUE(Text.Contains("made with a different seed.\nCopy the host's pack folder to this PC")) << *Text;
	EXPECT_FALSE(GameStateOf(Client)->bWorldBuilt);
	EXPECT_TRUE(Log.Contains(Text, ELogVerbosity::Error));
}

TEST(GameStateWorldTest, TheHostsPackErrorComesFirst)
{
	FNetCopy HostCopy;
	// No pack is loaded on this host, so an empty layout goes out together with the error text.
	const int32 Port = HostWorld(HostCopy, "The Game Pack in /somewhere didn't load:\nmanifest.json: broken");
	ASSERT_NE(Port, 0);
	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	Client.Join(Port);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && !GameStateOf(Client)->ServerPackError.IsEmpty(); }, Patience));
	// The client's own pack loaded fine, yet the host's text must appear word for word with
	// nothing added.
	EXPECT_EQ(GameStateOf(Client)->GetPackStatusText(), FString("The Game Pack in /somewhere didn't load:\nmanifest.json: broken"));
}

TEST(GameStateDownloadTest, AClientFetchesTheHostsPackAndJoinsAgain)
{
	FReseededPack Reseeded;
	FNetCopy HostCopy;
	ASSERT_TRUE(LoadPack(HostCopy, Reseeded.Path()));
	const int32 Port = HostWorld(HostCopy);
	ASSERT_NE(Port, 0);
	// The host shares its pack on its game port number, as the game mode does when play starts.
	TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(Port, true);
	ASSERT_TRUE(Router);
	int64 Bytes = 0;
	// Routes are bound before the listeners start, and bServesPack is set before the client joins,
	// so the pack can be fetched by the time a client could learn of it.
	ASSERT_TRUE(FRpgPackShareState::BindRoutes(FRpgPackShareState::Make(Reseeded.Path(), PacksOf(HostCopy)->Pack, Bytes), *Router));
	FHttpServerModule::Get().StartAllListeners();
	GameStateOf(HostCopy)->bServesPack = true;
	// The folder name depends on the host's PackId. It is worked out here for the check on the
	// client's pack directory and for the cleanup at the end.
	const FString Downloaded = DownloadedPackFolder(GameStateOf(HostCopy)->PackId);

	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	Client.Join(Port);
	const int32 HostSeed = GameStateOf(HostCopy)->WorldSeed;
	// The download's answers reach the client on the game thread, when the HTTP module ticks.
	EXPECT_TRUE(Pump({&HostCopy, &Client}, [&] {
		FHttpModule::Get().Tick();
		// The game state is looked up afresh on each pass, since joining again can replace the
		// client's world.
		return Joined(Client) && GameStateOf(Client)->bWorldBuilt;
	}, 10.0));
	// The wait above is a non-fatal EXPECT, so a failed download still gets here and the seed
	// check can print the client's status text.
	ASSERT_NE(GameStateOf(Client), nullptr);
	EXPECT_EQ(GameStateOf(Client)->Layout.Seed, HostSeed) << *GameStateOf(Client)->GetPackStatusText();
	EXPECT_EQ(PacksOf(Client)->PackDirectory, Downloaded);
	// The HTTP server module is shared by the whole process, so its listeners are stopped here
	// rather than left running for later tests.
	FHttpServerModule::Get().StopAllListeners();
	std::filesystem::remove_all(std::string(*Downloaded));
}

TEST(GameStateSendingTest, AListenHostsEffectsPlayOnceHereAndOnEveryClient)
{
	FNetCopy HostCopy;
	ASSERT_TRUE(LoadPack(HostCopy, SamplePack()));
	const int32 Port = HostWorld(HostCopy);
	ASSERT_NE(Port, 0);
	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	Client.Join(Port);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client); }, Patience));

	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Burst;
	Fx.AbilityId = PacksOf(HostCopy)->Pack.Abilities[0].Id;
	Fx.A = FVector(100.0, 0.0, 100.0);
	Fx.Count = 6;
	EXPECT_TRUE(SendFx(HostCopy.World(), Fx));
	// Counted before any pumping, so the host must play the effect within SendFx itself. The
	// second count after the pump would be 2 if the multicast also came back to the host.
	EXPECT_EQ(HostCopy.All<ARpgEffectBurst>().Num(), 1) << "the listen host plays its own multicast once";
	EXPECT_TRUE(Pump({&HostCopy, &Client}, [&] { return Client.All<ARpgEffectBurst>().Num() == 1; }, Patience));
	EXPECT_EQ(HostCopy.All<ARpgEffectBurst>().Num(), 1);

	// Inside a multicast body a copy plays locally and sends nothing.
	{
		// The scope object marks the replay only while it lives, so the braces end it before the
		// client check.
		FRpgMulticastReplayScope Replay(HostCopy.World());
		EXPECT_FALSE(SendFx(HostCopy.World(), Fx));
	}
	// A client never sends.
	EXPECT_FALSE(SendFx(Client.World(), Fx));
}

TEST(TownspersonReplicationTest, ClientsDressTownspeopleFromTheirOwnPack)
{
	FNetCopy HostCopy;
	ASSERT_TRUE(LoadPack(HostCopy, SamplePack()));
	const int32 Port = HostWorld(HostCopy);
	ASSERT_NE(Port, 0);
	// A reference into the host's loaded pack, so that pack must stay loaded and unchanged until
	// the last comparison.
	const FRpgNpcDef& Def = PacksOf(HostCopy)->Pack.Npcs[0];
	ARpgNpcCharacter* Npc = HostCopy.World()->SpawnActor<ARpgNpcCharacter>(FVector(500.0, 300.0, 400.0), FRotator::ZeroRotator);
	ASSERT_NE(Npc, nullptr);
	Npc->InitFromDef(Def);

	FNetCopy Client;
	ASSERT_TRUE(LoadPack(Client, SamplePack()));
	Client.Join(Port);
	auto ClientNpc = [&]() -> ARpgNpcCharacter* { return Client.Find<ARpgNpcCharacter>(Npc); };
	// The actor may exist on the client before its name is filled in, so the wait covers both.
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && ClientNpc() && !ClientNpc()->GetDisplayName().IsEmpty(); }, Patience));
	EXPECT_EQ(ClientNpc()->GetDisplayName(), Def.Name);
	EXPECT_EQ(ClientNpc()->RoleText, Def.Role);
	EXPECT_EQ(ClientNpc()->GetNpcId(), Def.Id);
}

TEST(GameStateSendingTest, AStandaloneGamePlaysEverythingLocally)
{
	FNetCopy Copy;
	ASSERT_TRUE(LoadPack(Copy, SamplePack()));
	PlayStandalone(Copy);
	FRpgFx Fx;
	Fx.AbilityId = PacksOf(Copy)->Pack.Abilities[0].Id;
	EXPECT_FALSE(SendFx(Copy.World(), Fx));
	// The list may already hold shapes, so the test compares against a starting count.
	const int32 Before = Copy.World()->GetDebugDrawList().Num();
	FRpgDebugShape Shape;
	Shape.Seconds = 1.0f;
	SendDebugShape(Copy.World(), Shape);
	EXPECT_EQ(Copy.World()->GetDebugDrawList().Num(), Before + 1);
}

TEST(GameStatePlaceTest, RegionTownAndDungeonNames)
{
	FNetCopy Copy;
	ASSERT_TRUE(LoadPack(Copy, SamplePack()));
	PlayStandalone(Copy);
	ARpgGameState* State = GameStateOf(Copy);
	ASSERT_NE(State, nullptr);
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(PacksOf(Copy)->Pack, false);
	// Has to run before SetWorldLayout, as it checks the state with no layout.
	EXPECT_TRUE(State->GetPlaceText(FVector::ZeroVector).IsEmpty()) << "nothing before the world is built";
	State->SetWorldLayout(Layout, false, FString());

	const FRpgLayoutRegion& First = Layout.Regions[0];
	const FString Suffix = FString::Printf(" (levels %d-%d)", First.MinLevel, First.MaxLevel);
	ASSERT_FALSE(Layout.Towns.IsEmpty());
	const FRpgLayoutTown& Town = Layout.Towns[0];
	EXPECT_EQ(State->GetPlaceText(Town.Location), FString::Printf("%s, %s", *Town.Name, *Layout.Regions[Town.RegionIndex].Name) +
		FString::Printf(" (levels %d-%d)", Layout.Regions[Town.RegionIndex].MinLevel, Layout.Regions[Town.RegionIndex].MaxLevel));
	// The point lies 200 units inside the region's starting X edge and must be clear of towns and
	// sites, or the text would name one of those instead.
	EXPECT_EQ(State->GetPlaceText(FVector(First.StartX + 200.0, 7000.0, 0.0)), First.Name + Suffix);
	ASSERT_FALSE(Layout.Sites.IsEmpty());
	const FRpgLayoutSite& Site = Layout.Sites[0];
	const FString Place = State->GetPlaceText(FVector(Site.Area.GetCenter().X, Site.Area.GetCenter().Y, 0.0));
	// Compares the first four characters with the first one capitalised: "the Old Mine" gives "T"
	// plus "he ". StartsWith ignores case by default, so the case-sensitive check that follows is
	// what catches a lower-case "the ".
	EXPECT_TRUE(Place.StartsWith(Site.Name.Left(1).ToUpper() + Site.Name.RightChop(1).Left(3))) << *Place;
	EXPECT_FALSE(Place.StartsWith("the ", ESearchCase::CaseSensitive));
}

TEST(GameStateMessageTest, PackLoadMessageTriesTheSamplePackFirst)
{
	FNetCopy Copy;
	// Nothing was loaded beforehand, so an empty message means the call itself loaded a pack.
	EXPECT_TRUE(PackLoadMessage(Copy.GameInstance.get()).IsEmpty());
	EXPECT_TRUE(PacksOf(Copy)->bLoaded) << "the sample pack beside the project folder";
	EXPECT_EQ(PackLoadMessage(nullptr), FString("No Game Pack loaded."));
}

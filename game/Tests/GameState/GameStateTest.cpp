#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/GameModeBase.h"
#include "Kismet/GameplayStatics.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Net/NetDriver.h"
#include "RpgEffectBurst.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgNpcCharacter.h"
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "RpgPackShare.h"
#include "RpgPackSubsystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

// A host's game mode whose game state is the game's own.
class AGameStateTestMode : public AGameModeBase
{
	GENERATED_BODY(AGameStateTestMode, AGameModeBase)

public:
	AGameStateTestMode() { GameStateClass = ARpgGameState::StaticClass(); }
};

namespace
{
FString SamplePack()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
}

// One copy of the game in this process.
struct FCopy
{
	std::unique_ptr<UGameInstance> GameInstance;

	FCopy()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		Settings.GlobalDefaultGameMode = "GameStateTestMode";
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
	}
	~FCopy() { GameInstance->Shutdown(); }

	UWorld* World() const { return GameInstance->GetWorld(); }
	ARpgGameState* GameState() const { return World() ? World()->GetGameState<ARpgGameState>() : nullptr; }
	URpgPackSubsystem* Packs() const { return GameInstance->GetSubsystem<URpgPackSubsystem>(); }

	bool LoadPack(const FString& Folder) const
	{
		TArray<FString> Errors;
		return Packs()->LoadPack(Folder, Errors);
	}
	// A listen server that publishes the world of its loaded pack (or none, with PackError).
	void Host(int32 Port, const FString& PackError = FString())
	{
		FString Error;
		ASSERT_TRUE(GameInstance->LoadMap("/Game/Maps/Template", FString::Printf("?listen?port=%d", Port), Error)) << *Error;
		ASSERT_NE(GameState(), nullptr);
		const FRpgWorldLayout Layout = Packs()->bLoaded ? FRpgWorldLayout::Make(Packs()->Pack, false) : FRpgWorldLayout();
		GameState()->SetWorldLayout(Layout, Layout.Regions.IsEmpty(), PackError);
	}
	void Join(int32 Port)
	{
		FString Error;
		ASSERT_TRUE(GameInstance->LoadDefaultMap(Error)) << *Error;
		UGameplayStatics::OpenLevel(World(), FName(FString::Printf("127.0.0.1:%d", Port)), true, "RpgVersion=alpha1");
	}
	int32 CountBursts() const
	{
		int32 Count = 0;
		for (TActorIterator<ARpgEffectBurst> It(World()); It; ++It)
		{
			++Count;
		}
		return Count;
	}
};

// Ticks the copies in turn until Done says so or a few seconds pass.
bool Pump(const TArray<FCopy*>& Copies, const std::function<bool()>& Done, double MaxSeconds = 5.0)
{
	const auto Start = std::chrono::steady_clock::now();
	while (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() < MaxSeconds)
	{
		for (FCopy* Copy : Copies)
		{
			Copy->GameInstance->Tick(1.0f / 30.0f);
		}
		FHttpModule::Get().Tick();
		if (Done())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return Done();
}

bool Joined(const FCopy& Client)
{
	const UWorld* World = Client.World();
	return World && World->GetNetMode() == NM_Client && Client.GameState() && Client.GameState()->bServerReady;
}

// A copy of the sample pack whose manifest carries another seed.
class FReseededPack
{
public:
	FReseededPack()
	{
		Folder = (std::filesystem::temp_directory_path() / ("bm-reseeded-" + std::to_string(::getpid()))).string();
		std::filesystem::remove_all(Folder);
		std::filesystem::copy(std::string(*SamplePack()), Folder, std::filesystem::copy_options::recursive);
		const std::string Manifest = Folder + "/manifest.json";
		FString Text;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, Manifest.c_str()));
		const int32 At = Text.Find("\"seed\"");
		EXPECT_NE(At, INDEX_NONE);
		const int32 Colon = Text.Find(":", ESearchCase::IgnoreCase, ESearchDir::FromStart, At);
		int32 End = Colon + 1;
		while (End < Text.Len() && Text[End] != ',' && Text[End] != '\n' && Text[End] != '}')
		{
			++End;
		}
		Text = Text.Left(Colon + 1) + " 987654" + Text.RightChop(End);
		EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Manifest.c_str()));
	}
	~FReseededPack() { std::filesystem::remove_all(Folder); }
	FString Path() const { return FString(Folder); }

private:
	std::string Folder;
};
} // namespace

TEST(GameStateWorldTest, AClientWithTheSamePackBuildsTheSameWorld)
{
	FCopy HostCopy;
	ASSERT_TRUE(HostCopy.LoadPack(SamplePack()));
	HostCopy.Host(17941);
	EXPECT_TRUE(HostCopy.GameState()->bWorldBuilt);
	EXPECT_FALSE(HostCopy.GameState()->PackId.IsNone());

	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	Client.Join(17941);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && Client.GameState()->bWorldBuilt; }));
	EXPECT_EQ(Client.GameState()->Layout.Seed, HostCopy.GameState()->Layout.Seed);
	EXPECT_EQ(Client.GameState()->PackId, HostCopy.GameState()->PackId);
	EXPECT_TRUE(Client.GameState()->GetPackStatusText().IsEmpty());
}

TEST(GameStateWorldTest, ADifferentSeedIsExplainedWhenTheHostDoesNotServeItsPack)
{
	FReseededPack Reseeded;
	FCopy HostCopy;
	ASSERT_TRUE(HostCopy.LoadPack(Reseeded.Path()));
	HostCopy.Host(17942);

	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	FLogCapture Log;
	Client.Join(17942);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && !Client.GameState()->PackStatusText.IsEmpty(); }));
	const FString Text = Client.GameState()->GetPackStatusText();
	EXPECT_TRUE(Text.Contains("made with a different seed.\nCopy the host's pack folder to this PC")) << *Text;
	EXPECT_FALSE(Client.GameState()->bWorldBuilt);
	EXPECT_TRUE(Log.Contains(Text, ELogVerbosity::Error));
}

TEST(GameStateWorldTest, TheHostsPackErrorComesFirst)
{
	FCopy HostCopy;
	HostCopy.Host(17943, "The Game Pack in /somewhere didn't load:\nmanifest.json: broken");
	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	Client.Join(17943);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && !Client.GameState()->ServerPackError.IsEmpty(); }));
	EXPECT_EQ(Client.GameState()->GetPackStatusText(), FString("The Game Pack in /somewhere didn't load:\nmanifest.json: broken"));
}

TEST(GameStateDownloadTest, AClientFetchesTheHostsPackAndJoinsAgain)
{
	FReseededPack Reseeded;
	FCopy HostCopy;
	ASSERT_TRUE(HostCopy.LoadPack(Reseeded.Path()));
	HostCopy.Host(17945);
	// The host shares its pack on its game port number, as the game mode does when play starts.
	TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(17945, true);
	ASSERT_TRUE(Router);
	int64 Bytes = 0;
	ASSERT_TRUE(FRpgPackShareState::BindRoutes(FRpgPackShareState::Make(Reseeded.Path(), HostCopy.Packs()->Pack, Bytes), *Router));
	FHttpServerModule::Get().StartAllListeners();
	HostCopy.GameState()->bServesPack = true;
	const FString Downloaded = DownloadedPackFolder(HostCopy.GameState()->PackId);

	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	Client.Join(17945);
	const int32 HostSeed = HostCopy.GameState()->WorldSeed;
	EXPECT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && Client.GameState()->bWorldBuilt; }, 10.0));
	ASSERT_NE(Client.GameState(), nullptr);
	EXPECT_EQ(Client.GameState()->Layout.Seed, HostSeed) << *Client.GameState()->GetPackStatusText();
	EXPECT_EQ(Client.Packs()->PackDirectory, Downloaded);
	FHttpServerModule::Get().StopAllListeners();
	std::filesystem::remove_all(std::string(*Downloaded));
}

TEST(GameStateSendingTest, AListenHostsEffectsPlayOnceHereAndOnEveryClient)
{
	FCopy HostCopy;
	ASSERT_TRUE(HostCopy.LoadPack(SamplePack()));
	HostCopy.Host(17944);
	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	Client.Join(17944);
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client); }));

	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Burst;
	Fx.AbilityId = HostCopy.Packs()->Pack.Abilities[0].Id;
	Fx.A = FVector(100.0, 0.0, 100.0);
	Fx.Count = 6;
	EXPECT_TRUE(SendFx(HostCopy.World(), Fx));
	EXPECT_EQ(HostCopy.CountBursts(), 1) << "the listen host plays its own multicast once";
	EXPECT_TRUE(Pump({&HostCopy, &Client}, [&] { return Client.CountBursts() == 1; }));
	EXPECT_EQ(HostCopy.CountBursts(), 1);

	// Inside a multicast body a copy plays locally and sends nothing.
	{
		FRpgMulticastReplayScope Replay(HostCopy.World());
		EXPECT_FALSE(SendFx(HostCopy.World(), Fx));
	}
	// A client never sends.
	EXPECT_FALSE(SendFx(Client.World(), Fx));
}

TEST(TownspersonReplicationTest, ClientsDressTownspeopleFromTheirOwnPack)
{
	FCopy HostCopy;
	ASSERT_TRUE(HostCopy.LoadPack(SamplePack()));
	HostCopy.Host(17946);
	const FRpgNpcDef& Def = HostCopy.Packs()->Pack.Npcs[0];
	ARpgNpcCharacter* Npc = HostCopy.World()->SpawnActor<ARpgNpcCharacter>(FVector(500.0, 300.0, 400.0), FRotator::ZeroRotator);
	ASSERT_NE(Npc, nullptr);
	Npc->InitFromDef(Def);

	FCopy Client;
	ASSERT_TRUE(Client.LoadPack(SamplePack()));
	Client.Join(17946);
	auto ClientNpc = [&]() -> ARpgNpcCharacter*
	{
		for (TActorIterator<ARpgNpcCharacter> It(Client.World()); It; ++It)
		{
			return *It;
		}
		return nullptr;
	};
	ASSERT_TRUE(Pump({&HostCopy, &Client}, [&] { return Joined(Client) && ClientNpc() && !ClientNpc()->GetDisplayName().IsEmpty(); }));
	EXPECT_EQ(ClientNpc()->GetDisplayName(), Def.Name);
	EXPECT_EQ(ClientNpc()->RoleText, Def.Role);
	EXPECT_EQ(ClientNpc()->GetNpcId(), Def.Id);
}

TEST(GameStateSendingTest, AStandaloneGamePlaysEverythingLocally)
{
	FCopy Copy;
	ASSERT_TRUE(Copy.LoadPack(SamplePack()));
	FString Error;
	ASSERT_TRUE(Copy.GameInstance->LoadDefaultMap(Error)) << *Error;
	ASSERT_NE(Copy.GameState(), nullptr);
	FRpgFx Fx;
	Fx.AbilityId = Copy.Packs()->Pack.Abilities[0].Id;
	EXPECT_FALSE(SendFx(Copy.World(), Fx));
	const int32 Before = Copy.World()->GetDebugDrawList().Num();
	FRpgDebugShape Shape;
	Shape.Seconds = 1.0f;
	SendDebugShape(Copy.World(), Shape);
	EXPECT_EQ(Copy.World()->GetDebugDrawList().Num(), Before + 1);
}

TEST(GameStatePlaceTest, RegionTownAndDungeonNames)
{
	FCopy Copy;
	ASSERT_TRUE(Copy.LoadPack(SamplePack()));
	FString Error;
	ASSERT_TRUE(Copy.GameInstance->LoadDefaultMap(Error)) << *Error;
	ARpgGameState* State = Copy.GameState();
	ASSERT_NE(State, nullptr);
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Copy.Packs()->Pack, false);
	EXPECT_TRUE(State->GetPlaceText(FVector::ZeroVector).IsEmpty()) << "nothing before the world is built";
	State->SetWorldLayout(Layout, false, FString());

	const FRpgLayoutRegion& First = Layout.Regions[0];
	const FString Suffix = FString::Printf(" (levels %d-%d)", First.MinLevel, First.MaxLevel);
	ASSERT_FALSE(Layout.Towns.IsEmpty());
	const FRpgLayoutTown& Town = Layout.Towns[0];
	EXPECT_EQ(State->GetPlaceText(Town.Location), FString::Printf("%s, %s", *Town.Name, *Layout.Regions[Town.RegionIndex].Name) +
		FString::Printf(" (levels %d-%d)", Layout.Regions[Town.RegionIndex].MinLevel, Layout.Regions[Town.RegionIndex].MaxLevel));
	EXPECT_EQ(State->GetPlaceText(FVector(First.StartX + 200.0, 7000.0, 0.0)), First.Name + Suffix);
	ASSERT_FALSE(Layout.Sites.IsEmpty());
	const FRpgLayoutSite& Site = Layout.Sites[0];
	const FString Place = State->GetPlaceText(FVector(Site.Area.GetCenter().X, Site.Area.GetCenter().Y, 0.0));
	EXPECT_TRUE(Place.StartsWith(Site.Name.Left(1).ToUpper() + Site.Name.RightChop(1).Left(3))) << *Place;
	EXPECT_FALSE(Place.StartsWith("the ", ESearchCase::CaseSensitive));
}

TEST(GameStateMessageTest, PackLoadMessageTriesTheSamplePackFirst)
{
	FCopy Copy;
	EXPECT_TRUE(PackLoadMessage(Copy.GameInstance.get()).IsEmpty());
	EXPECT_TRUE(Copy.Packs()->bLoaded) << "the sample pack beside the project folder";
	EXPECT_EQ(PackLoadMessage(nullptr), FString("No Game Pack loaded."));
}

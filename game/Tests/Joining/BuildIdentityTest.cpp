/*
 * Checks what the game says about its own build and how it reports trouble with a server, along
 * with legal texts, the default server and command line switches. A network error is recorded for
 * one game instance, either by a direct call or through the instance's failure events, and
 * TakeNetworkError then returns it once and clears it. The tests that read legal texts or the
 * default server write their files into a temporary project folder first. The last test starts a
 * real join from a loaded map and follows it to its error.
 */
#include "RpgBuild.h"

#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Net/NetDriver.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "NetTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
struct FCopy
{
	FCopy()
	{
		Instance.reset(NewObject<UGameInstance>());
		Instance->Init();
	}
	// This body runs before the members are destroyed, so Shutdown still has a live instance.
	~FCopy() { Instance->Shutdown(); }
	std::unique_ptr<UGameInstance> Instance;
};

// A project folder of its own, so that Content/Legal and Config can be written.
class FProjectFolder
{
public:
	FProjectFolder()
	{
		// The process id keeps test programs running side by side apart, and the counter keeps
		// folders of one process apart.
		Path = (std::filesystem::temp_directory_path() / ("bm-joining-" + std::to_string(::getpid()) + "-" + std::to_string(Count++))).string();
		std::filesystem::create_directories(Path + "/Content/Legal");
		std::filesystem::create_directories(Path + "/Config");
		// There is one override for the whole process and the destructor clears it instead of
		// restoring an earlier one, so two of these folders must not be alive at once.
		FPaths::SetProjectDirOverride(FString(Path));
	}
	~FProjectFolder()
	{
		// The override goes first, so that no path leads into the folder while it is being
		// deleted.
		FPaths::SetProjectDirOverride(FString());
		std::filesystem::remove_all(Path);
	}
	// A failed ASSERT returns from Write only: the test is marked as failed, but its body goes on.
	void Write(const char* Relative, const char* Text) const { ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), *FPaths::Combine(FString(Path), Relative))); }

private:
	std::string Path;
	static inline int Count = 0;
};
} // namespace

TEST(BuildIdentityTest, TitleLine)
{
	EXPECT_EQ(RpgBuild::TitleLine(), FString("Brackenmoor, Alpha 1"));
	EXPECT_STREQ(RpgBuild::BuildId, "alpha1");
	EXPECT_EQ(RpgBuild::DefaultGamePort, 8008);
}

TEST(NetworkErrorTest, KindAndFirstLineOfTheDetail)
{
	struct FCase
	{
		const char* Kind;
		const char* Detail;
		const char* Expected;
	};
	// The detail is cut to its first line that holds text, and trimmed. "  first line\r\nsecond
	// line" gives "first line", and leading blank lines are skipped. If nothing but white space is
	// left, the kind stands alone without a colon.
	const FCase Cases[] = {
		{"Couldn't join the server", "This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join.",
		 "Couldn't join the server: This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join."},
		{"Couldn't join the server", "  first line\r\nsecond line", "Couldn't join the server: first line"},
		{"Lost the server", "", "Lost the server"},
		{"Lost the server", " \t\n ", "Lost the server"},
		{"Couldn't join the server", "\n\nbelow blank lines", "Couldn't join the server: below blank lines"},
	};
	FCopy Copy;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Detail);
		RpgBuild::RecordNetworkError(Copy.Instance.get(), Case.Kind, Case.Detail);
		EXPECT_EQ(RpgBuild::TakeNetworkError(Copy.Instance.get()), FString(Case.Expected));
		EXPECT_TRUE(RpgBuild::TakeNetworkError(Copy.Instance.get()).IsEmpty()) << "taking clears it";
	}
}

TEST(NetworkErrorTest, TheLaterErrorWinsAndEachCopyKeepsItsOwn)
{
	FCopy Client;
	FCopy Other;
	RpgBuild::RecordNetworkError(Client.Instance.get(), "Couldn't join the server", "timed out");
	// Nothing is taken between the two records, so the second has to replace the first rather than
	// queue behind it.
	RpgBuild::RecordNetworkError(Client.Instance.get(), "Lost the server", "connection lost");
	EXPECT_TRUE(RpgBuild::TakeNetworkError(Other.Instance.get()).IsEmpty());
	EXPECT_EQ(RpgBuild::TakeNetworkError(Client.Instance.get()), FString("Lost the server: connection lost"));
	// Without a copy there is nowhere to keep it; nothing breaks.
	RpgBuild::RecordNetworkError(nullptr, "Lost the server", "");
	EXPECT_TRUE(RpgBuild::TakeNetworkError(nullptr).IsEmpty());
}

TEST(LegalTextTest, LineEndsAndPlaceholders)
{
	FProjectFolder Project;
	// Placeholder names match in any case, as {Game}, {VERSION} and {server} show, and an unknown
	// one stays with its braces. The server name loses the spaces around it in the config, and
	// \r\n becomes \n.
	Project.Write("Content/Legal/CREDITS.txt", "{Game} {VERSION}\r\nJoin {server}.\r\n{unknown} stays\r\n");
	Project.Write("Config/DefaultGame.json", "{ \"DefaultServer\": \" moor.example.org \" }");
	EXPECT_EQ(RpgBuild::LoadLegalText("CREDITS.txt"), FString("Brackenmoor Alpha 1\nJoin moor.example.org.\n{unknown} stays\n"));

	Project.Write("Content/Legal/PLAIN.txt", "no placeholders\nhere");
	EXPECT_EQ(RpgBuild::LoadLegalText("PLAIN.txt"), FString("no placeholders\nhere"));

	EXPECT_TRUE(RpgBuild::LoadLegalText("MISSING.txt").IsEmpty());
	// The config file was written above and does exist, so the empty result comes from refusing
	// the path, not from a missing file.
	EXPECT_TRUE(RpgBuild::LoadLegalText("../Config/DefaultGame.json").IsEmpty()) << "only files of the legal folder";
}

TEST(LegalTextTest, DefaultServerFallsBackWhenUnset)
{
	FProjectFolder Project;
	EXPECT_EQ(RpgBuild::DefaultServerHost(), FString("localhost"));
	// A missing file and an empty value both give localhost. The later write must be seen too, so
	// the file is read again on each call.
	Project.Write("Config/DefaultGame.json", "{ \"DefaultServer\": \"\" }");
	EXPECT_EQ(RpgBuild::DefaultServerHost(), FString("localhost"));
	Project.Write("Config/DefaultGame.json", "{ \"DefaultServer\": \"moor.example.org\" }");
	EXPECT_EQ(RpgBuild::DefaultServerHost(), FString("moor.example.org"));
}

TEST(CommandLineSwitchTest, PlainSwitchesWithAnyPrefixAndCase)
{
	struct FCase
	{
		const char* CommandLine;
		const char* Name;
		bool bExpected;
	};
	// A switch may start with a run of dashes and slashes, stand in quotes, and carry one Rpg
	// before its name; the rest must match whole, in any case. "-RpgRpgDungeonTest" still has an
	// Rpg left after the first is dropped, and "-LiveCam=1" carries a value, so neither counts.
	const FCase Cases[] = {
		{"-LiveCam", "LiveCam", true},
		{"--livecam", "LiveCam", true},
		{"/RpgLiveCam", "LiveCam", true},
		{"-nullrhi \"-RpgLiveCam\"", "LiveCam", true},
		{"-/-LiveCam", "LiveCam", true},
		{"-LiveCam=1", "LiveCam", false},
		{"/rpgdungeontest", "DungeonTest", true},
		{"-DungeonTests", "DungeonTest", false},
		{"-RpgRpgDungeonTest", "DungeonTest", false},
		{"", "DungeonTest", false},
		{"-nullrhi\t-DungeonTest", "DungeonTest", true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(RpgBuild::HasSwitchIn(Case.CommandLine, Case.Name), Case.bExpected) << Case.CommandLine << " / " << Case.Name;
	}
}

TEST(NetworkErrorTest, FailuresOfTheCopyBecomeItsPendingError)
{
	FCopy Client;
	UGameInstance* Instance = Client.Instance.get();
	Instance->OnNetworkFailure().Broadcast(nullptr, nullptr, ENetworkFailure::PendingConnectionFailure,
		"This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join.");
	EXPECT_EQ(RpgBuild::TakeNetworkError(Instance),
		FString("Couldn't join the server: This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join."));
	// A blank detail adds nothing, so only the kind is left.
	Instance->OnNetworkFailure().Broadcast(nullptr, nullptr, ENetworkFailure::ConnectionLost, " ");
	EXPECT_EQ(RpgBuild::TakeNetworkError(Instance), FString("Lost the server"));
	Instance->OnTravelFailure().Broadcast(nullptr, ETravelFailure::InvalidURL, "no such map");
	EXPECT_EQ(RpgBuild::TakeNetworkError(Instance), FString("Couldn't join the server: no such map"));

	// A host's own driver reports its clients' failures; the host keeps none of them.
	FCopy Host;
	// The broadcasts above pass no driver. This one is really listening, which is how a client's
	// failure can be told from the copy's own.
	UNetDriver* Driver = NewObject<UNetDriver>(Host.Instance.get());
	FString Error;
	ASSERT_TRUE(Driver->InitListen(Host.Instance.get(), nullptr, FreePort(), Error)) << *Error;
	Host.Instance->OnNetworkFailure().Broadcast(nullptr, Driver, ENetworkFailure::ConnectionLost, "a client left");
	EXPECT_TRUE(RpgBuild::TakeNetworkError(Host.Instance.get()).IsEmpty());
	// Closes the port before Host, which is the driver's outer, is torn down.
	Driver->Shutdown();
}

TEST(JoiningTest, AJoinSetsTheGamePortAndAFailedOneLeavesItsError)
{
	FCopy Copy;
	FProjectSettings Settings;
	FString Error;
	ASSERT_TRUE(FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error)) << *Error;
	Copy.Instance->SetProjectSettings(Settings);
	ASSERT_TRUE(Copy.Instance->LoadDefaultMap(Error)) << *Error;
	// A port other than the game's own, so that the 8008 below can only have been set by the join.
	Copy.Instance->SetDefaultURLPort(7777);
	FLogCapture Log;
	// "http" is not a port number, so the join fails within the single tick below instead of
	// waiting for a server.
	RpgBuild::JoinAddress(Copy.Instance->GetWorld(), "127.0.0.1:http");
	EXPECT_EQ(Copy.Instance->GetDefaultURLPort(), 8008);
	EXPECT_TRUE(Log.Contains("Joining 127.0.0.1:http (Brackenmoor Alpha 1)"));
	Copy.Instance->Tick(1.0f / 30.0f);
	EXPECT_TRUE(RpgBuild::TakeNetworkError(Copy.Instance.get()).StartsWith("Couldn't join the server: "));
}

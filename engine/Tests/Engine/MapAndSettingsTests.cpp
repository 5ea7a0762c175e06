/*
 * Checks that settings and map files are either read or refused with a reason, and that a failed
 * map load leaves the current world in place. FScratchProject supplies folders of hand-written
 * JSON. The settings cases pass its Config folder straight to the loader, while the game instance
 * test redirects the whole project path to it. Failures come back as a false result plus an Error
 * text, which the tests match by fragment.
 */
#include "Engine/MapLoader.h"
#include "Engine/ProjectSettings.h"
#include "EngineTestHelpers.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <filesystem>

namespace
{
// A throwaway project folder for settings and maps, removed afterwards.
struct FScratchProject
{
	FString Dir;
	FScratchProject()
	{
		const auto Base = std::filesystem::temp_directory_path() / ("bm_engine_test_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
		std::filesystem::create_directories(Base / "Config");
		std::filesystem::create_directories(Base / "Content" / "Maps");
		// Ends in a slash because callers append relative paths directly.
		Dir = FString(Base.string()) + "/";
	}
	~FScratchProject()
	{
		// The override is process-wide, so it is cleared before the folder disappears; later tests
		// then see the real project again.
		FPaths::SetProjectDirOverride(FString());
		std::error_code Ec;
		std::filesystem::remove_all(Dir.ToStdString(), Ec);
	}
	// A fatal assertion here leaves only this helper, and the calling test goes on.
	void Write(const FString& Relative, const FString& Text) const { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Dir + Relative)); }
	static inline int Counter = 0;
};

// A null Engine or Input means that file is not written at all, unlike one with bad contents.
struct FSettingsCase
{
	const char* Name;
	const char* Engine;
	const char* Input;
	bool bLoads;
	const char* ErrorContains;
};
} // namespace

TEST(ProjectSettingsTest, LoadsOrExplains)
{
	const FSettingsCase Cases[] = {
		{"good", R"({"GameDefaultMap": "/Game/Maps/Template", "GlobalDefaultGameMode": "RpgGameMode"})", R"({"DefaultInputComponentClass": "EnhancedInputComponent"})", true, ""},
		{"engine file missing", nullptr, R"({})", false, "missing"},
		{"input file missing", R"({"GameDefaultMap": "M"})", nullptr, false, "missing"},
		{"engine file not JSON", "{ GameDefaultMap: ", R"({})", false, "not a JSON object"},
		{"engine file an array", "[1, 2]", R"({})", false, "not a JSON object"},
		{"no default map", R"({"GlobalDefaultGameMode": "X"})", R"({})", false, "GameDefaultMap"},
		{"map not a string", R"({"GameDefaultMap": 3})", R"({})", false, "must be a string"},
	};
	for (const FSettingsCase& Case : Cases)
	{
		// A new folder for each case keeps an earlier case's file from standing in for one that
		// should be missing.
		FScratchProject Project;
		if (Case.Engine)
		{
			Project.Write("Config/DefaultEngine.json", Case.Engine);
		}
		if (Case.Input)
		{
			Project.Write("Config/DefaultInput.json", Case.Input);
		}
		FProjectSettings Settings;
		FString Error;
		EXPECT_EQ(FProjectSettings::Load(Project.Dir + "Config", Settings, Error), Case.bLoads) << Case.Name;
		EXPECT_TRUE(Error.Contains(Case.ErrorContains)) << Case.Name << ": " << *Error;
		if (Case.bLoads)
		{
			EXPECT_EQ(Settings.GameDefaultMap, "/Game/Maps/Template");
			EXPECT_EQ(Settings.ServerDefaultMap, "/Game/Maps/Template") << "the server map defaults to the game's";
			EXPECT_EQ(Settings.DefaultInputComponentClass, "EnhancedInputComponent");
		}
	}
}

TEST(ProjectSettingsTest, TheProjectNamesTheEnhancedInputComponent)
{
	FProjectSettings Settings;
	FString Error;
	// Reads the project's own config, not a scratch one, so this fails if the real files lose a
	// needed name.
	ASSERT_TRUE(FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error)) << *Error;
	EXPECT_EQ(Settings.DefaultInputComponentClass, "EnhancedInputComponent");
	EXPECT_FALSE(Settings.GameDefaultMap.IsEmpty());
	EXPECT_FALSE(Settings.GlobalDefaultGameMode.IsEmpty());
}

TEST(MapLoaderTest, MalformedMapsAreRefusedWithAReason)
{
	struct FCase
	{
		const char* Text;
		const char* ErrorContains;
	};
	// The rows go one level deeper at a time: syntax, top-level type, the Actors field, an entry's
	// type, its class, then its location. Messages count actors from 0.
	const FCase Cases[] = {
		{"not json at all", ""},
		{"[]", "not a JSON object"},
		{R"({"Things": []})", "\"Actors\""},
		{R"({"Actors": [3]})", "actor 0 is not an object"},
		{R"({"Actors": [{"Name": "x"}]})", "actor 0 has no class"},
		{R"({"Actors": [{"Class": "PlayerStart", "Location": [1, 2]}]})", "three numbers"},
		{R"({"Actors": [{"Class": "PlayerStart", "Location": [1, "a", 2]}]})", "three numbers"},
	};
	for (const FCase& Case : Cases)
	{
		FMapData Map;
		FString Error;
		EXPECT_FALSE(FMapLoader::ParseMap("Broken", Case.Text, Map, Error)) << Case.Text;
		EXPECT_FALSE(Error.IsEmpty()) << Case.Text;
		EXPECT_TRUE(Error.Contains(Case.ErrorContains)) << Case.Text << ": " << *Error;
	}
}

TEST(MapLoaderTest, MapNamesAreFileNamesOnly)
{
	FString Path;
	FString Error;
	// A full map path and a bare name are both accepted. Only the ending is compared, since the
	// project root differs between machines.
	EXPECT_TRUE(FMapLoader::ResolveMapFile("/Game/Maps/Template", Path, Error));
	EXPECT_TRUE(Path.EndsWith("Content/Maps/Template.json")) << *Path;
	EXPECT_TRUE(FMapLoader::ResolveMapFile("Template", Path, Error));
	// Nothing after the last slash, a parent folder or a leading dot is refused, so a name can't
	// resolve outside the maps folder.
	for (const char* Bad : {"", "/Game/Maps/", "..", "/Game/Maps/.hidden"})
	{
		EXPECT_FALSE(FMapLoader::ResolveMapFile(Bad, Path, Error)) << Bad;
	}
}

TEST(MapLoaderTest, GameInstanceKeepsItsWorldWhenAMapFailsToLoad)
{
	FScratchProject Project;
	Project.Write("Content/Maps/Good.json", R"({"Actors": [{"Class": "PlayerStart", "Name": "Start"}, {"Class": "NoSuchActorClass"}]})");
	Project.Write("Content/Maps/Bad.json", R"({"Actors": 7})");
	// Must come before LoadMap, which finds map files through the project path.
	FPaths::SetProjectDirOverride(Project.Dir);

	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	GameInstance->Init();
	FString Error;
	FLogCapture Log;
	ASSERT_TRUE(GameInstance->LoadMap("Good", "", Error)) << *Error;
	EXPECT_TRUE(Log.GetLines().ContainsByPredicate([](const FLogLine& Line) { return Line.Text.Contains("NoSuchActorClass"); })) << "an unknown class is named and skipped";
	// Bad fails on its contents and Missing on finding no file. Neither may replace this world, so
	// the pointer must still match after both.
	UWorld* World = GameInstance->GetWorld();
	EXPECT_FALSE(GameInstance->LoadMap("Bad", "", Error));
	EXPECT_TRUE(Error.Contains("malformed")) << *Error;
	EXPECT_FALSE(GameInstance->LoadMap("Missing", "", Error));
	EXPECT_TRUE(Error.Contains("no file")) << *Error;
	EXPECT_EQ(GameInstance->GetWorld(), World);
	GameInstance->Shutdown();
}

/*
 * Checks pack loading from both ends. The first tests load whole folders made by the fixture and
 * compare the problem list, including its order and where it stops. The field reader tests skip
 * the disk: they parse a small object, call one reader with a context made of an error list and a
 * path, and look at both the value and the errors. The last test covers tint texts.
 */
#include "PackFixture.h"

#include "Dom/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(PackLoaderTest, SoundFixtureLoadsWithEveryRecord)
{
	FPackFixture Fixture;
	FRpgPack Pack;
	TArray<FString> Errors;
	EXPECT_TRUE(Fixture.Load(Pack, Errors)) << JoinLines(Errors);
	EXPECT_EQ(Pack.Manifest.PackId, FName("fixture"));
	EXPECT_EQ(Pack.Manifest.Seed, 42);
	// Two steps are enough for the fixture's level cap of 3.
	EXPECT_EQ(Pack.XpToNext.Num(), 2);
	EXPECT_EQ(Pack.Abilities.Num(), 2);
	EXPECT_EQ(Pack.Map.Num(), 2);
	EXPECT_EQ(Pack.Npcs.Num(), 1);
	EXPECT_EQ(Pack.Quests.Num(), 2);
	EXPECT_EQ(Pack.World.Regions[0].MaxLevel, 2);
	EXPECT_EQ(Pack.Classes[0].GrowthPerLevel.Strength, 2.0f);
}

TEST(PackLoaderTest, OptionalFilesMayBeAbsent)
{
	FPackFixture Fixture;
	// The three go together because the quests name an npc and a landmark from the other two
	// files.
	Fixture.Remove("world_map.json");
	Fixture.Remove("npcs.json");
	Fixture.Remove("quests.json");
	FRpgPack Pack;
	TArray<FString> Errors;
	EXPECT_TRUE(Fixture.Load(Pack, Errors)) << JoinLines(Errors);
	EXPECT_TRUE(Pack.Map.IsEmpty());
	EXPECT_TRUE(Pack.Npcs.IsEmpty());
	EXPECT_TRUE(Pack.Quests.IsEmpty());
}

TEST(PackLoaderTest, MissingFolderGivesOneProblemPerRequiredFileInOrder)
{
	FRpgPack Pack;
	// A stale record, to show below that loading does not add to what the caller passed in.
	Pack.Abilities.AddDefaulted();
	TArray<FString> Errors;
	EXPECT_FALSE(LoadPackFromDirectory("/nonexistent/rpgpack/folder", Pack, Errors));
	// The three optional files do not appear, since their absence is no problem.
	const std::vector<std::string> Expected = {"manifest.json: file is missing or unreadable", "world_bible.json: file is missing or unreadable",
		"progression.json: file is missing or unreadable", "abilities.json: file is missing or unreadable", "classes.json: file is missing or unreadable",
		"enemies.json: file is missing or unreadable", "items.json: file is missing or unreadable", "loot.json: file is missing or unreadable"};
	std::vector<std::string> Got;
	for (const FString& Error : Errors)
	{
		Got.push_back(Str(Error));
	}
	EXPECT_EQ(Got, Expected);
	// The pack is always overwritten with a default one first.
	EXPECT_TRUE(Pack.Abilities.IsEmpty());
	// 20 is the default; the fixture's own cap is 3.
	EXPECT_EQ(Pack.Manifest.LevelCap, 20);
}

TEST(PackLoaderTest, ProblemsAreAppendedAfterEarlierEntries)
{
	FPackFixture Fixture;
	Fixture.Edit("manifest.json", {{"schema_version", "2"}});
	FRpgPack Pack;
	// The loader adds to the caller's list, so success has to be judged by the problems of this
	// load and not by whether the list is empty.
	TArray<FString> Errors = {"earlier"};
	EXPECT_FALSE(Fixture.Load(Pack, Errors));
	ASSERT_EQ(Errors.Num(), 2);
	EXPECT_EQ(Str(Errors[0]), "earlier");
	// An earlier entry is not a problem of this load: a sound pack with one still loads.
	FPackFixture Sound;
	TArray<FString> Kept = {"earlier"};
	EXPECT_TRUE(Sound.Load(Pack, Kept));
}

TEST(PackLoaderTest, FileProblems)
{
	struct FCase
	{
		const char* File;
		std::string Text;
		std::string Expected;
	};
	// The expected texts are prefixes. Where one ends in an open bracket, the parser's own wording
	// follows and is not pinned. An empty npcs.json is a present but broken file, unlike a missing
	// one, which is allowed.
	const std::vector<FCase> Cases = {
		{"manifest.json", "[1, 2]", "manifest.json: not valid JSON (the top level is an array, not an object)"},
		{"items.json", "{\"items\": [}", "items.json: not valid JSON ("},
		{"quests.json", "[]", "quests.json: not valid JSON (the top level is an array, not an object)"},
		{"classes.json", "\"classes\"", "classes.json: not valid JSON (the top level is a string, not an object)"},
		{"loot.json", " 7 ", "loot.json: not valid JSON (the top level is a number, not an object)"},
		{"enemies.json", "null", "enemies.json: not valid JSON (the top level is null, not an object)"},
		{"npcs.json", "", "npcs.json: not valid JSON ("},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		FPackFixture Fixture;
		Fixture.Write(Case.File, Case.Text);
		const TArray<FString> Errors = Fixture.Problems();
		// One problem and nothing else: the validator does not run after it, even for an optional file.
		ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
		EXPECT_EQ(Str(Errors[0]).substr(0, Case.Expected.size()), Case.Expected);
	}
}

TEST(PackLoaderTest, UnreadableFileIsMissing)
{
	FPackFixture Fixture;
	Fixture.Remove("loot.json");
	const TArray<FString> Errors = Fixture.Problems();
	// The wolf still names wolf_loot, which is now gone, yet there is no second problem:
	// references are not checked once a file is missing.
	ASSERT_EQ(Errors.Num(), 1);
	EXPECT_EQ(Str(Errors[0]), "loot.json: file is missing or unreadable");
}

TEST(PackLoaderTest, ProgressionElementsAreNeverRefused)
{
	TArray<FString> Errors;
	TArray<int32> Table;
	// Elements that are no number become 0 and fractions are cut: null gives 0, "250" gives 250,
	// 7.9 gives 7 and [1] gives 0. Positions are kept, so the later entries do not shift.
	ReadProgression(*ParseObject(R"({"xp_to_next": [100, null, "250", 7.9, [1]]})"), FRpgPackParseContext(Errors, "progression.json"), Table);
	EXPECT_TRUE(Errors.IsEmpty());
	EXPECT_EQ(Table, (TArray<int32>{100, 0, 250, 7, 0}));
}

// The value kinds a reader asks for, and what the engine's JSON values give for each JSON value.
TEST(PackFieldReaderTest, StringConversions)
{
	// Numbers and booleans are accepted as strings and take their JSON spelling. An empty string
	// counts as present, even for a required field.
	const std::vector<std::pair<std::string, const char*>> Accepted = {
		{R"("abc")", "abc"}, {"7", "7"}, {"2.5", "2.5"}, {"-0.125", "-0.125"}, {"true", "true"}, {"false", "false"}, {R"("")", ""}};
	for (const auto& [Json, Expected] : Accepted)
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		EXPECT_EQ(Str(ReadPackString(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v", true)), Expected);
		EXPECT_TRUE(Errors.IsEmpty());
	}
	for (const std::string Json : {"null", "[]", "{}", "[\"a\"]"})
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		// The result is empty both here and for a real empty string; the error is what tells them
		// apart.
		EXPECT_EQ(Str(ReadPackString(FRpgPackParseContext(Errors, "f.json/x/0"), *ParseObject("{\"v\": " + Json + "}"), "v", true)), "");
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_EQ(Str(Errors[0]), "f.json/x/0: missing or invalid string field 'v'");
		TArray<FString> Optional;
		// An optional field of the wrong kind is passed over in silence, just like an absent one.
		ReadPackString(FRpgPackParseContext(Optional, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v", false);
		EXPECT_TRUE(Optional.IsEmpty());
	}
}

TEST(PackFieldReaderTest, NumberConversions)
{
	// Strings count as numbers when they are plain decimals with an optional sign. A sign alone is
	// accepted too and gives 0.
	const std::vector<std::pair<std::string, double>> Accepted = {
		{"5", 5.0}, {"-2.25", -2.25}, {"true", 1.0}, {"false", 0.0}, {R"("12")", 12.0}, {R"("-3.5")", -3.5}, {R"("+")", 0.0}, {R"("+4")", 4.0}, {R"(".5")", 0.5}};
	for (const auto& [Json, Expected] : Accepted)
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		EXPECT_EQ(ReadPackNumber(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v", true, 99.0), Expected);
		EXPECT_TRUE(Errors.IsEmpty());
	}
	// Exponents, blanks, words and a second decimal point are refused inside strings, so "NaN" and
	// "inf" cannot bring in values that are not finite.
	for (const std::string Json : {R"("1.5e3")", R"(" 1")", R"("1 ")", R"("")", R"("abc")", R"("NaN")", R"("inf")", R"("1.2.3")", "null", "[1]", "{}"})
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		// 99 is the caller's default. It differs from every value a lenient reading of these texts
		// would give, so it shows that the default was used.
		EXPECT_EQ(ReadPackNumber(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v", true, 99.0), 99.0);
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_EQ(Str(Errors[0]), "f.json: missing or invalid number field 'v'");
	}
	TArray<FString> Errors;
	EXPECT_EQ(ReadPackNumber(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{}"), "v", false, -1.0), -1.0);
	EXPECT_TRUE(Errors.IsEmpty());
}

TEST(PackFieldReaderTest, BooleanConversions)
{
	// A number is true unless it is 0. For strings the words count in either case, and other text
	// goes by its leading number: "12abc" reads as 12 and is true, "abc" reads as 0 and is false.
	const std::vector<std::pair<std::string, bool>> Accepted = {{"true", true}, {"false", false}, {"1", true}, {"0", false}, {"-0.5", true},
		{R"("Yes")", true}, {R"("off")", false}, {R"("TRUE")", true}, {R"("No")", false}, {R"("2")", true}, {R"("0")", false}, {R"("abc")", false},
		{R"("")", false}, {R"("12abc")", true}};
	for (const auto& [Json, Expected] : Accepted)
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		EXPECT_EQ(ReadPackBool(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v"), Expected);
		EXPECT_TRUE(Errors.IsEmpty());
	}
	for (const std::string Json : {"null", "[]", "{}"})
	{
		SCOPED_TRACE(Json);
		TArray<FString> Errors;
		// This reader takes no required flag: a missing or wrong value is reported and reads as
		// false.
		EXPECT_FALSE(ReadPackBool(FRpgPackParseContext(Errors, "f.json"), *ParseObject("{\"v\": " + Json + "}"), "v"));
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_EQ(Str(Errors[0]), "f.json: missing or invalid boolean field 'v'");
	}
}

TEST(PackFieldReaderTest, ArraysAndObjectsAcceptOnlyTheirKind)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(R"({"arr": [1], "obj": {"a": 1}, "text": "x", "nul": null})");
	TArray<FString> Errors;
	const FRpgPackParseContext Context(Errors, "f.json");
	// Keys are found regardless of case: "ARR" finds arr, and "Obj" below finds obj.
	EXPECT_EQ(ReadPackArray(Context, *Object, "ARR", true).Num(), 1);
	EXPECT_NE(ReadPackObject(Context, *Object, "Obj", true), nullptr);
	EXPECT_TRUE(Errors.IsEmpty());

	// Bound as a reference so that the address can be compared below.
	const TArray<TSharedPtr<FJsonValue>>& Missing = ReadPackArray(Context, *Object, "obj", true);
	EXPECT_TRUE(Missing.IsEmpty());
	// Every missing array is the one shared empty array.
	EXPECT_EQ(&Missing, &ReadPackArray(Context, *Object, "text", false));
	EXPECT_EQ(ReadPackObject(Context, *Object, "arr", true), nullptr);
	EXPECT_EQ(ReadPackObject(Context, *Object, "nul", false), nullptr);
	// Four lookups failed, but the two optional ones, text and nul, left no error.
	ASSERT_EQ(Errors.Num(), 2);
	EXPECT_EQ(Str(Errors[0]), "f.json: missing or invalid array field 'obj'");
	EXPECT_EQ(Str(Errors[1]), "f.json: missing or invalid object field 'arr'");
}

TEST(PackFieldReaderTest, KeyPaths)
{
	TArray<FString> Errors;
	const FRpgPackParseContext File(Errors, "classes.json");
	// Element adds the key and an index, Child adds the key alone. Both give a new context and can
	// be chained.
	EXPECT_EQ(Str(File.Element("classes", 1).Element("abilities", 0).GetPath()), "classes.json/classes/1/abilities/0");
	EXPECT_EQ(Str(File.Element("abilities", 3).Child("effect").GetPath()), "classes.json/abilities/3/effect");
	// The derived context writes into the same error list as File, with its own longer path before
	// the message.
	AddPackError(File.Child("base_stats"), "something");
	ASSERT_EQ(Errors.Num(), 1);
	EXPECT_EQ(Str(Errors[0]), "classes.json/base_stats: something");
}

TEST(PackFieldReaderTest, NameArraysReportAtTheOwnersPath)
{
	TArray<FString> Errors;
	const TArray<FName> Names =
		ReadPackNameArray(FRpgPackParseContext(Errors, "enemies.json/enemies/2"), *ParseObject(R"({"ids": ["A", "", 3, null, ["x"]]})"), "ids", true);
	// "A", the empty string and 3 are kept, the empty one as a none name. null and the nested
	// array are dropped with one error each, so indexes in the result can differ from those in the
	// JSON.
	ASSERT_EQ(Names.Num(), 3);
	// Names compare without regard to case.
	EXPECT_EQ(Names[0], FName("a"));
	EXPECT_TRUE(Names[1].IsNone());
	EXPECT_EQ(Str(Names[2]), "3");
	ASSERT_EQ(Errors.Num(), 2);
	EXPECT_EQ(Str(Errors[1]), "enemies.json/enemies/2: 'ids' must contain only strings");
}

TEST(PackFieldReaderTest, OutOfRangeNumbersSaturate)
{
	// Built by hand because JSON text has no way to write infinity.
	auto Object = MakeShared<FJsonObject>();
	Object->SetField("pack_id", MakeShared<FJsonValueString>("p"));
	Object->SetField("schema_version", MakeShared<FJsonValueNumber>(1.0));
	Object->SetField("title", MakeShared<FJsonValueString>("t"));
	Object->SetField("seed", MakeShared<FJsonValueNumber>(HUGE_VAL));
	Object->SetField("level_cap", MakeShared<FJsonValueNumber>(-1e300));
	TArray<FString> Errors;
	FRpgManifest Manifest;
	ReadManifest(*Object, FRpgPackParseContext(Errors, "manifest.json"), Manifest);
	// The level cap saturates too, and is then refused as a count below one.
	EXPECT_EQ(Errors, TArray<FString>{FString("manifest.json: 'level_cap' must be at least 1")});
	// The value is clamped to the range of int64. A plain cast of an infinite double to an integer
	// would be undefined behaviour.
	EXPECT_EQ(Manifest.Seed, INT64_MAX);
	EXPECT_EQ(Manifest.LevelCap, INT32_MIN);

	int32 Min = 1, Max = 1;
	// The first bound is a string of twenty digits, so the clamp also has to cover numbers read
	// from text.
	ReadLevelRange(FRpgPackParseContext(Errors, "x"), *ParseObject(R"({"level_range": ["99999999999999999999", -1e300]})"), Min, Max);
	EXPECT_EQ(Min, INT32_MAX);
	EXPECT_EQ(Max, INT32_MIN);
}

TEST(PackTintTest, HexDigits)
{
	struct FCase
	{
		const char* Hex;
		FLinearColor Expected;
	};
	// Made through FColor, so the expected value passes through the engine's own sRGB conversion.
	const FLinearColor Grey(FColor(0x80, 0x80, 0x80, 0xFF));
	// Three digits are doubled, so f00 means ff0000. Six digits give an opaque colour and eight
	// carry alpha, which stays linear: 80 is 128 / 255. Other lengths give transparent black,
	// while six characters that are no hex digits read as zeros and stay opaque. An empty text
	// means no tint, thus white.
	const std::vector<FCase> Cases = {
		{"", FLinearColor::White},
		{"fff", FLinearColor(1, 1, 1, 1)},
		{"#FFFFFF", FLinearColor(1, 1, 1, 1)},
		{"f00", FLinearColor(1, 0, 0, 1)},
		{"808080", Grey},
		{"#ff000080", FLinearColor(1, 0, 0, 128.0f / 255.0f)},
		{"ffff", FLinearColor(0, 0, 0, 0)},
		{"fffff", FLinearColor(0, 0, 0, 0)},
		{"#", FLinearColor(0, 0, 0, 0)},
		{"zzzzzz", FLinearColor(0, 0, 0, 1)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Hex);
		const FLinearColor Tint = ReadPackTint(Case.Hex);
		EXPECT_TRUE(Tint.Equals(Case.Expected, 1e-6f)) << Str(Tint.ToString());
	}
	// The sRGB curve, not a plain division: mid grey is about a fifth in linear light.
	EXPECT_NEAR(Grey.R, 0.2158605f, 1e-5f);
}

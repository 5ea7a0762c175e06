/*
 * Covers corner cases of strings, names, maps, number conversion, colours and rotations, mostly as
 * tables of input and expected result. One rule runs through the text parts: strings and names
 * compare without regard to ASCII case, so their hashes and map keys must agree with that. Names
 * also keep the spelling they were first made with.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

TEST(FStringTest, PrintfFormats)
{
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	const FString Name("abilities.json");
	// %s takes FString and FName objects as well as pointers, %d prints a full int64, and a
	// missing argument prints nothing. Each * takes its number from the arguments in order: a
	// negative width aligns left, and a negative precision counts as not given, so 0.5 prints with
	// six decimals.
	const FCase Cases[] = {
		{FString::Printf("%s: %s", *Name, "file is missing or unreadable"), "abilities.json: file is missing or unreadable"},
		{FString::Printf("%s", Name), "abilities.json"},
		{FString::Printf("/%s/%d", "abilities", 3), "/abilities/3"},
		{FString::Printf("%d", int64(-9000000000)), "-9000000000"},
		{FString::Printf("%f", 0.5), "0.500000"},
		{FString::Printf("%.2f", 2.345), "2.35"},
		{FString::Printf("%+.0f", 7.0), "+7"},
		{FString::Printf("%+.0f", -7.4), "-7"},
		{FString::Printf("%d%%", 50), "50%"},
		{FString::Printf("%s", FName("Pack_ID")), "Pack_ID"},
		{FString::Printf("%d and %s", 1), "1 and "},
		{FString::Printf("%*d|%-*d|", 4, 7, 3, 8), "   7|8  |"},
		{FString::Printf("%.*f %s", 2, 3.14159, "pi"), "3.14 pi"},
		{FString::Printf("%*d|%.*f", -3, 7, -1, 0.5), "7  |0.500000"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_STREQ(*Case.Actual, Case.Expected);
	}
}

TEST(FStringTest, SanitizeFloat)
{
	struct FCase
	{
		double Value;
		int32 MinDigits;
		const char* Expected;
	};
	// At most six decimals, trailing zeros dropped down to MinDigits, and no sign on negative
	// zero.
	const FCase Cases[] = {
		{5.0, 0, "5"}, {2.5, 0, "2.5"}, {5.0, 1, "5.0"}, {-0.25, 0, "-0.25"}, {100.0, 0, "100"}, {0.1, 0, "0.1"}, {1.0 / 3.0, 0, "0.333333"}, {-0.0, 0, "0"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_STREQ(*FString::SanitizeFloat(Case.Value, Case.MinDigits), Case.Expected) << Case.Value;
	}
}

TEST(FStringTest, IsNumericCorners)
{
	struct FCase
	{
		const char* Text;
		bool bNumeric;
	};
	// A lone sign passes, as does a dot at either end; exponents, spaces, a second dot and hex
	// don't.
	const FCase Cases[] = {
		{"1", true}, {"-1.5", true}, {"+3", true}, {"-", true}, {"+", true}, {"1.", true}, {".5", true},
		{"", false}, {"1e5", false}, {" 1", false}, {"1 ", false}, {"1.2.3", false}, {"--1", false}, {"0x10", false}, {"NaN", false}, {"inf", false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Text).IsNumeric(), Case.bNumeric) << '"' << Case.Text << '"';
	}
}

TEST(FStringTest, ToBoolCorners)
{
	struct FCase
	{
		const char* Text;
		bool bValue;
	};
	// Known words match in any case; other text counts by its leading integer, so 12abc is 12 and
	// true while 0.9 is 0 and false.
	const FCase Cases[] = {
		{"True", true}, {"YES", true}, {"on", true}, {"false", false}, {"No", false}, {"OFF", false},
		{"1", true}, {"0", false}, {"12abc", true}, {"abc", false}, {"", false}, {"  7", true}, {"-1", true}, {"0.9", false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Text).ToBool(), Case.bValue) << '"' << Case.Text << '"';
	}
}

TEST(FStringTest, TrimAndCompareIgnoreCase)
{
	EXPECT_STREQ(*FString(" \t a b \r\n").TrimStartAndEnd(), "a b");
	EXPECT_STREQ(*FString("  x").TrimStart(), "x");
	EXPECT_STREQ(*FString("x  ").TrimEnd(), "x");
	EXPECT_TRUE(FString("Pack_ID") == FString("pack_id"));
	EXPECT_FALSE(FString("Pack_ID").Equals("pack_id"));
	EXPECT_TRUE(FString("Pack_ID").Equals("pack_id", ESearchCase::IgnoreCase));
	// Equal strings must hash alike, or a map would miss a key spelled in other case.
	EXPECT_EQ(GetTypeHash(FString("ABC")), GetTypeHash(FString("abc")));
	// Only ASCII letters fold: other bytes must match exactly.
	EXPECT_FALSE(FString("\xC3\x89t\xC3\xA9") == FString("\xC3\xA9t\xC3\xA9"));
	EXPECT_TRUE(FString("Dir/File.JSON").EndsWith(".json"));
}

TEST(FNameTest, CaseInsensitiveFirstSpellingKeptNoneIsEmpty)
{
	const FName First("FirstSpellingKept_Zq");
	const FName Second("firstspellingkept_zq");
	EXPECT_EQ(First, Second);
	// Holds only while nothing earlier in the process has made this name in another spelling.
	EXPECT_STREQ(*Second.ToString(), "FirstSpellingKept_Zq");
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Second));
	EXPECT_TRUE(FName("").IsNone());
	EXPECT_TRUE(FName().IsNone());
	EXPECT_EQ(FName(""), FName(NAME_None));
	EXPECT_NE(FName("a"), FName("b"));
	TMap<FName, int32> Map;
	Map.Add(FName("Sword"), 1);
	Map.Add(FName("SWORD"), 2);
	EXPECT_EQ(Map.Num(), 1);
	EXPECT_EQ(Map.FindRef(FName("sword")), 2);
}

TEST(ContainersTest, MapKeepsInsertionOrder)
{
	TMap<FString, int32> Map;
	Map.Add("zeta", 1);
	Map.Add("alpha", 2);
	Map.Add("mid", 3);
	// Replaces the value under alpha but keeps that key's place and spelling.
	Map.Add("ALPHA", 4);
	Map.Remove("zeta");
	// Goes to the end, not into the gap left by zeta.
	Map.Add("omega", 5);
	TArray<FString> Keys;
	Map.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 3);
	EXPECT_STREQ(*Keys[0], "alpha");
	EXPECT_STREQ(*Keys[1], "mid");
	EXPECT_STREQ(*Keys[2], "omega");
	EXPECT_EQ(Map.FindRef("Alpha"), 4);
	EXPECT_EQ(Map.Find("missing"), nullptr);
}

TEST(MathTest, SaturatingConversion)
{
	struct FCase
	{
		double Value;
		int32 Int32;
		int64 Int64;
	};
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	// Fractions are cut toward zero, NaN gives 0 and values out of range stop at the limit. The
	// last literal rounds up to 2^63 as a double, one past INT64_MAX, so it too has to be clamped.
	const FCase Cases[] = {
		{1.9, 1, 1},
		{-3.9, -3, -3},
		{NaN, 0, 0},
		{Inf, INT32_MAX, INT64_MAX},
		{-Inf, INT32_MIN, INT64_MIN},
		{3e9, INT32_MAX, 3000000000},
		{-3e9, INT32_MIN, -3000000000},
		{1e19, INT32_MAX, INT64_MAX},
		{9223372036854775807.0, INT32_MAX, INT64_MAX},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(SaturatingToInt32(Case.Value), Case.Int32) << Case.Value;
		EXPECT_EQ(SaturatingToInt64(Case.Value), Case.Int64) << Case.Value;
	}
}

TEST(ColorTest, FromHexAndSRGB)
{
	struct FCase
	{
		const char* Hex;
		FColor Expected;
	};
	// After at most one #, 3 digits are doubled (1a2 gives 11 AA 22), 6 get alpha 255 and 8 carry
	// their own; the other counts tried here give all zeros. A character that is no hex digit
	// counts as 0.
	const FCase Cases[] = {
		{"fff", FColor(255, 255, 255, 255)},
		{"#FFFFFF", FColor(255, 255, 255, 255)},
		{"#12345678", FColor(0x12, 0x34, 0x56, 0x78)},
		{"1a2", FColor(0x11, 0xAA, 0x22, 255)},
		{"12345", FColor(0, 0, 0, 0)},
		{"", FColor(0, 0, 0, 0)},
		{"zz00zz", FColor(0, 0, 0, 255)},
		{"##fff", FColor(0, 0, 0, 0)},
		// Digits are characters: a letter outside ASCII is one digit worth 0, however many bytes it takes.
		{"ff\xC3\xA9", FColor(255, 255, 0, 255)},
		{"#ffffff\xC3\xA9", FColor(0, 0, 0, 0)},
		{"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", FColor(0, 0, 0, 255)},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FColor::FromHex(Case.Hex), Case.Expected) << Case.Hex;
	}
	EXPECT_EQ(FLinearColor(FColor(255, 255, 255, 255)), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
	const FLinearColor Mid(FColor(128, 10, 0, 51));
	// 128/255 is on the power part of the sRGB curve and 10/255 on its straight part; alpha isn't
	// curved, so 51/255 stays 0.2.
	EXPECT_NEAR(Mid.R, std::pow((128 / 255.0 + 0.055) / 1.055, 2.4), 1e-6);
	EXPECT_NEAR(Mid.G, 10 / 255.0 / 12.92, 1e-7);
	EXPECT_FLOAT_EQ(Mid.A, 0.2f);
}

TEST(MathTest, RotationsFollowTheFrame)
{
	// A positive yaw turns +x toward +y.
	const FVector Turned = FRotator(0.0, 90.0, 0.0).RotateVector(FVector(1.0, 0.0, 0.0));
	EXPECT_TRUE(Turned.Equals(FVector(0.0, 1.0, 0.0), 1e-9));
	EXPECT_TRUE(FRotator(0.0, 90.0, 0.0).Vector().Equals(FVector(0.0, 1.0, 0.0), 1e-9));
	const FRotator Back = FRotator(30.0, -45.0, 10.0).Quaternion().Rotator();
	EXPECT_TRUE(Back.Equals(FRotator(30.0, -45.0, 10.0), 1e-9));
	const FTransform Parent(FRotator(0.0, 90.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(2.0, 3.0, 1.0));
	const FTransform Child(FRotator::ZeroRotator, FVector(10.0, 0.0, 0.0));
	const FTransform World = Child * Parent;
	// Child applies first: 10 along x is scaled by 2, turned onto +y and then moved by 100 in x,
	// giving (100, 20, 0).
	EXPECT_TRUE(World.GetLocation().Equals(FVector(100.0, 20.0, 0.0), 1e-9));
	EXPECT_TRUE(World.GetRelativeTransform(Parent).Equals(Child, 1e-9));
}

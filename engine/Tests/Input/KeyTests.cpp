/*
 * Checks keys as values that are looked up by name, compared, listed, classified and shown to a
 * player. Most tests are tables of expected results walked by a loop, with the key's name streamed
 * into each check so that a failure tells which row broke. Two of them walk the full list from
 * EKeys::GetAllKeys instead, so a newly added key is covered by them without a new row.
 */
#include "InputCoreTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A name to look up and the text expected back. DisplayNames uses the same type, and there
// Canonical holds the long display name rather than the key's own name.
struct FNameCase
{
	const char* Typed;
	const char* Canonical;
};

TEST(Keys, NamesLookUpIgnoringCaseAndGiveTheCanonicalName)
{
	const FNameCase Cases[] = {
		{"W", "W"}, {"w", "W"}, {"spacebar", "SpaceBar"}, {"SPACEBAR", "SpaceBar"}, {"one", "One"}, {"SIX", "Six"},
		{"tilde", "Tilde"}, {"enter", "Enter"}, {"leftmousebutton", "LeftMouseButton"}, {"pageup", "PageUp"},
		{"mouse2d", "Mouse2D"}, {"gamepad_facebutton_bottom", "Gamepad_FaceButton_Bottom"}, {"anykey", "AnyKey"}, {"F10", "F10"},
	};
	for (const FNameCase& Case : Cases)
	{
		const FKey Key{FName(Case.Typed)};
		EXPECT_TRUE(Key.IsValid()) << Case.Typed;
		EXPECT_EQ(Key.ToString(), FString(Case.Canonical)) << Case.Typed;
		// The explicit case-sensitive comparison makes "spacebar" fail where "SpaceBar" is
		// expected, whatever rule the plain equality above follows.
		EXPECT_TRUE(Key.ToString().Equals(FString(Case.Canonical), ESearchCase::CaseSensitive)) << Case.Typed;
		// Round trip: the canonical name must lead back to an equal key, so a name that was
		// written out can be read in again.
		EXPECT_EQ(FKey(FName(*Key.ToString())), Key) << Case.Typed;
	}
}

TEST(Keys, UnknownAndEmptyNamesAreInvalid)
{
	// Near misses of real names: "Space" for "SpaceBar", "Seven7" for "Seven", and "W " with a
	// trailing blank, which shows that names are not trimmed.
	for (const char* Name : {"", "Space", "NotAKey", "Seven7", "W ", "Mouse3D"})
	{
		const FKey Key{FName(Name)};
		EXPECT_FALSE(Key.IsValid()) << Name;
		// An invalid key must also answer false to these kind queries, so a caller that asks them
		// without IsValid does not take it for a usable key.
		EXPECT_FALSE(Key.IsGamepadKey() || Key.IsAxis1D() || Key.IsAxis2D() || Key.IsMouseButton()) << Name;
	}
	EXPECT_FALSE(FKey().IsValid());
	EXPECT_NE(FKey(), EKeys::W);
}

TEST(Keys, AllKeysHaveOneFixedOrderWithDistinctValidNames)
{
	TArray<FKey> First;
	TArray<FKey> Second;
	EKeys::GetAllKeys(First);
	EKeys::GetAllKeys(Second);
	ASSERT_EQ(First.Num(), Second.Num());
	std::set<FString> Seen;
	for (int32 i = 0; i < First.Num(); ++i)
	{
		EXPECT_EQ(First[i], Second[i]);
		EXPECT_TRUE(First[i].IsValid());
		// The name is upper-cased first because lookup ignores case: two names differing just in
		// case would lead to the same key. The insert reports false when the name is already in
		// the set.
		EXPECT_TRUE(Seen.insert(First[i].ToString().ToUpper()).second) << *First[i].ToString();
	}
	// Every key the game names is in the list.
	for (const FKey& Key : {EKeys::W, EKeys::SpaceBar, EKeys::One, EKeys::Six, EKeys::Tab, EKeys::Tilde, EKeys::Enter, EKeys::Escape,
			 EKeys::LeftMouseButton, EKeys::RightMouseButton, EKeys::F10, EKeys::L, EKeys::PageUp, EKeys::PageDown, EKeys::Home,
			 EKeys::End, EKeys::Delete, EKeys::Mouse2D, EKeys::MouseX, EKeys::Gamepad_FaceButton_Bottom, EKeys::AnyKey})
	{
		EXPECT_TRUE(First.Contains(Key)) << *Key.ToString();
	}
}

// One key with the answer expected from each kind query, in the order in which PerKeyFacts checks
// them.
struct FFactsCase
{
	FKey Key;
	bool bAny, bGamepad, bTouch, bAxis1D, bAxis2D, bAxis3D, bMouseButton;
};

TEST(Keys, PerKeyFacts)
{
	// Kinds can overlap: Gamepad_LeftX is both a gamepad key and a 1D axis, and Tilt is a gamepad
	// key and a 3D axis. MouseScrollUp does not count as a mouse button although it comes from the
	// mouse.
	const FFactsCase Cases[] = {
		{EKeys::W, false, false, false, false, false, false, false},
		{EKeys::Tilde, false, false, false, false, false, false, false},
		{EKeys::LeftMouseButton, false, false, false, false, false, false, true},
		{EKeys::ThumbMouseButton2, false, false, false, false, false, false, true},
		{EKeys::MouseScrollUp, false, false, false, false, false, false, false},
		{EKeys::MouseX, false, false, false, true, false, false, false},
		{EKeys::MouseWheelAxis, false, false, false, true, false, false, false},
		{EKeys::Mouse2D, false, false, false, false, true, false, false},
		{EKeys::Gamepad_FaceButton_Bottom, false, true, false, false, false, false, false},
		{EKeys::Gamepad_LeftX, false, true, false, true, false, false, false},
		{EKeys::Gamepad_Left2D, false, true, false, false, true, false, false},
		{EKeys::Touch1, false, false, true, false, false, false, false},
		{EKeys::Tilt, false, true, false, false, false, true, false},
		{EKeys::AnyKey, true, false, false, false, false, false, false},
	};
	for (const FFactsCase& C : Cases)
	{
		const FString Name = C.Key.ToString();
		EXPECT_TRUE(C.Key.IsValid()) << *Name;
		EXPECT_EQ(C.Key.IsAnyKey(), C.bAny) << *Name;
		EXPECT_EQ(C.Key.IsGamepadKey(), C.bGamepad) << *Name;
		EXPECT_EQ(C.Key.IsTouch(), C.bTouch) << *Name;
		EXPECT_EQ(C.Key.IsAxis1D(), C.bAxis1D) << *Name;
		EXPECT_EQ(C.Key.IsAxis2D(), C.bAxis2D) << *Name;
		EXPECT_EQ(C.Key.IsAxis3D(), C.bAxis3D) << *Name;
		EXPECT_EQ(C.Key.IsMouseButton(), C.bMouseButton) << *Name;
	}
}

TEST(Keys, DisplayNames)
{
	const FNameCase Long[] = {
		{"W", "W"}, {"A", "A"}, {"S", "S"}, {"D", "D"}, {"Q", "Q"}, {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"},
		{"Five", "5"}, {"Six", "6"}, {"Zero", "0"}, {"SpaceBar", "Space Bar"}, {"LeftMouseButton", "Left Mouse Button"},
	};
	for (const FNameCase& C : Long)
	{
		EXPECT_TRUE(FKey(C.Typed).GetDisplayName(true).Equals(FString(C.Canonical), ESearchCase::CaseSensitive)) << C.Typed;
	}
	EXPECT_TRUE(EKeys::LeftMouseButton.GetDisplayName(false).Equals(FString("LMB"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(EKeys::One.GetDisplayName(false).Equals(FString("1"), ESearchCase::CaseSensitive));
	TArray<FKey> All;
	EKeys::GetAllKeys(All);
	// No key may have an empty long or short display name, so a prompt can show either one without
	// a fallback.
	for (const FKey& Key : All)
	{
		EXPECT_FALSE(Key.GetDisplayName(true).IsEmpty()) << *Key.ToString();
		EXPECT_FALSE(Key.GetDisplayName(false).IsEmpty()) << *Key.ToString();
	}
}

TEST(Keys, KeysPassAsKeyNames)
{
	auto TakesName = [](FName Name) { return Name; };
	EXPECT_EQ(TakesName(EKeys::Escape), FName("Escape"));
	EXPECT_TRUE(EKeys::Escape == FKey(FName("escape")));
	EXPECT_TRUE(EKeys::Escape == FName("escape"));
	EXPECT_FALSE(EKeys::Escape != FName("ESCAPE"));
	EXPECT_TRUE(FName("w") == EKeys::W);
	TMap<FKey, int32> ByKey;
	ByKey.Add(EKeys::W, 1);
	// The entry was added under EKeys::W and is found with "w", so the hash of a key has to ignore
	// case just as its equality does.
	ASSERT_NE(ByKey.Find(FKey("w")), nullptr);
	EXPECT_EQ(*ByKey.Find(FKey("w")), 1);
}
} // namespace

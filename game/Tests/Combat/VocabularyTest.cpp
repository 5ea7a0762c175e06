/*
 * Pins the words that packs are matched against and the values a fresh record holds. The first
 * tests compare names made from plain text with the vocabulary's constants, its effect check and
 * its slot lists. The last one builds records without arguments and reads their fields back, then
 * fixes the numbers behind two enums. No world is needed, and no test relies on another having
 * run.
 */
#include "RpgTypes.h"
#include "RpgVocabulary.h"

#include <gtest/gtest.h>

// A pack's words are compared as names, so letter case never matters and unknown words match nothing.
TEST(RpgVocabularyTest, PackWordsMatchWhateverTheirCase)
{
	struct FCase
	{
		const char* Written;
		const FName* Word;
	};
	const FCase Cases[] = {
		{"Projectile", &RpgVocabulary::Projectile},
		{"CONE", &RpgVocabulary::Cone},
		{"Area_Circle", &RpgVocabulary::AreaCircle},
		{"Armor_Up", &RpgVocabulary::ArmorUp},
		{"Melee_Brute", &RpgVocabulary::MeleeBrute},
		{"Main_Hand", &RpgVocabulary::MainHand},
		{"Go_To", &RpgVocabulary::GoTo},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Written);
		// FName equality ignores case, so "CONE" passes here; spelling needs the separate text
		// comparison that follows.
		EXPECT_EQ(FName(Case.Written), *Case.Word);
		// The vocabulary is made before anything reads a pack, so its spelling is the one kept.
		EXPECT_EQ(FName(Case.Written).ToString(), Case.Word->ToString().ToLower());
	}
	// A plural, or a space in place of the underscore, is already a different name: there is no
	// loose matching.
	EXPECT_NE(FName("projectiles"), RpgVocabulary::Projectile);
	EXPECT_NE(FName("melee arc"), RpgVocabulary::MeleeArc);
}

TEST(RpgVocabularyTest, SelfEffectsAreTheFourCasterEffects)
{
	for (const FName& Type : {RpgVocabulary::Heal, RpgVocabulary::Shield, RpgVocabulary::Haste, RpgVocabulary::ArmorUp})
	{
		EXPECT_TRUE(RpgVocabulary::IsSelfEffect(Type)) << *Type.ToString();
	}
	// Other known effects, an unknown word and the empty name must all answer false.
	for (const FName& Type : {RpgVocabulary::Knockback, RpgVocabulary::Lifesteal, RpgVocabulary::Burn, RpgVocabulary::Stun, FName("frostbite"), FName()})
	{
		EXPECT_FALSE(RpgVocabulary::IsSelfEffect(Type)) << *Type.ToString();
	}
}

TEST(RpgVocabularyTest, SlotColumnsKeepTheirOrder)
{
	const TArray<FName> Armor = {"head", "chest", "hands", "legs", "feet"};
	const TArray<FName> Others = {"main_hand", "off_hand", "ring", "amulet"};
	// Array equality also compares positions, so reordering a list fails even when its words stay
	// the same.
	EXPECT_EQ(RpgVocabulary::ArmorSlots, Armor);
	EXPECT_EQ(RpgVocabulary::JewelryAndWeaponSlots, Others);
}

TEST(RpgRecordsTest, DefaultsAreWhatACopySeesBeforeAnyUpdate)
{
	const FRpgTelegraphShape Shape;
	EXPECT_EQ(Shape.Radius, 100.0f);
	EXPECT_EQ(Shape.HalfAngle, 180.0f);
	EXPECT_FALSE(Shape.bHostile);

	const FRpgDebugShape Debug;
	EXPECT_EQ(Debug.Kind, ERpgDebugKind::Line);
	EXPECT_EQ(Debug.A, Debug.B);
	EXPECT_EQ(Debug.Seconds, 0.0f);
	EXPECT_EQ(Debug.Color, FColor(255, 255, 255, 255));

	const FRpgFx Fx;
	EXPECT_EQ(Fx.Kind, ERpgFxKind::Burst);
	EXPECT_TRUE(Fx.AbilityId.IsNone());
	EXPECT_EQ(Fx.Count, 0);

	FRpgCastInfo Cast;
	EXPECT_FALSE(Cast.IsCasting());
	Cast.Name = "Fireball";
	Cast.Start = 12.0;
	EXPECT_FALSE(Cast.IsCasting()) << "only End tells whether a cast runs";
	Cast.End = 13.5;
	EXPECT_TRUE(Cast.IsCasting());

	// The wire stores both kinds in a byte, with these values.
	static_assert(sizeof(ERpgFxKind) == 1 && sizeof(ERpgDebugKind) == 1);
	// Inserting a kind before one of these would shift its number and fail here.
	EXPECT_EQ(static_cast<int>(ERpgFxKind::Aura), 3);
	EXPECT_EQ(static_cast<int>(ERpgDebugKind::Cone), 5);
}

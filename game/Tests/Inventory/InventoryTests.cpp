/*
 * Checks a hero's item rules on a single local copy: what becomes of loot, how items are worn,
 * swapped and thrown away, why an item can't be worn, how potions cool down, and how item stats
 * are described and scored. The tests write level, bag and equipment directly into the hero, call
 * one action and compare both the returned text and the state left behind. An empty text means
 * that the action did nothing. Within a test the steps share one hero and often rely on the bag
 * left by earlier steps, so their order matters.
 */
#include "MatchTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgVocabulary.h"

namespace
{
// A fresh level-1 Road-Warden of the sample pack: a Peat-Cutter's Axe in the main hand and two
// Bog-Myrtle Draughts.
struct FInventoryTest : ::testing::Test
{
	FMatchCopy Copy;
	ARpgPlayerCharacter* Hero = nullptr;

	void SetUp() override
	{
		Copy.Play();
		Hero = Copy.Hero();
		// A fatal failure in SetUp keeps the test body from running, so the tests can use Hero
		// without checking it again.
		ASSERT_NE(Hero, nullptr);
		ASSERT_EQ(Hero->ClassIndex, 0);
		ASSERT_EQ(Hero->Equipment.FindRef(RpgVocabulary::MainHand), FName("peatcutters_axe"));
		ASSERT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 2);
		ASSERT_TRUE(Hero->Bag.IsEmpty());
	}
	// Hands out a reference, not a copy, so that case tables can keep the address of the
	// definition.
	const FRpgItemDef& Item(const char* Id) const
	{
		const FRpgItemDef* Found = Copy.Packs()->FindItem(FName(Id));
		EXPECT_NE(Found, nullptr) << Id;
		return *Found;
	}
	// Writing the level doesn't touch the stats that depend on it, so they are recomputed here.
	void SetLevel(int32 Level)
	{
		Hero->Combat->Level = Level;
		Hero->RecomputeStats(true);
	}
	// Only adds, and does nothing when the bag already holds Count items. The boots go to the end,
	// so a test that still finds bog_boots last knows that nothing was added after them.
	void FillBag(int32 Count)
	{
		while (Hero->Bag.Num() < Count)
		{
			Hero->Bag.Add(FName("bog_boots"));
		}
	}
};
} // namespace

TEST_F(FInventoryTest, LootIsWornWhenBetterElseBaggedElseLost)
{
	struct FCase
	{
		const char* Item;
		// The hammer is worn at level 5 and only bagged at level 4, the two sides of its required
		// level.
		int32 Level;
		// 20 is a full bag, and 3 leaves room: the replaced axe then makes it 4.
		int32 BagBefore;
		const char* Text;
		const char* MainHand;
		int32 BagAfter;
		const char* LastInBag; // null: not checked
		int32 Draughts;
	};
	const FCase Cases[] = {
		// Better weapon the class can use: worn, the old one goes to the end of the bag...
		{"hobnail_hammer", 5, 3, "Equipped Hobnail Hammer (uncommon).", "hobnail_hammer", 4, "peatcutters_axe", 2},
		// ...or is lost when the bag is full.
		{"hobnail_hammer", 5, 20, "Equipped Hobnail Hammer (uncommon).", "hobnail_hammer", 20, "bog_boots", 2},
		// As good as the worn one: into the bag.
		{"peatcutters_axe", 1, 0, "Found Peat-Cutter's Axe (in your bag, press I).", "peatcutters_axe", 1, "peatcutters_axe", 2},
		// Better but too high a level: into the bag.
		{"hobnail_hammer", 4, 0, "Found Hobnail Hammer (in your bag, press I).", "peatcutters_axe", 1, "hobnail_hammer", 2},
		// A weapon the class can't use, with a full bag: lost.
		{"reed_bow", 1, 20, "Found Reed-Fowler's Bow, but your bag is full.", "peatcutters_axe", 20, "bog_boots", 2},
		// A potion never goes to the bag, full or not.
		{"myrtle_draught", 1, 20, "Picked up Bog-Myrtle Draught.", "peatcutters_axe", 20, nullptr, 3},
		// A first item of an empty slot is always better than nothing.
		{"wool_breeches", 1, 0, "Equipped Homespun Breeches (common).", "peatcutters_axe", 0, nullptr, 2},
	};
	for (const FCase& Case : Cases)
	{
		// Each case needs the starting axe, two draughts and an empty bag again; the third case,
		// for example, expects one item in the bag right after a case that ended with 20. The
		// class change has to come before FillBag, or it would undo the filling.
		Hero->ChangeClass(0);
		SetLevel(Case.Level);
		FillBag(Case.BagBefore);
		EXPECT_EQ(Hero->ReceiveLoot(Item(Case.Item)), FString(Case.Text)) << Case.Item;
		EXPECT_EQ(Hero->Equipment.FindRef(RpgVocabulary::MainHand), FName(Case.MainHand)) << Case.Text;
		EXPECT_EQ(Hero->Bag.Num(), Case.BagAfter) << Case.Text;
		if (Case.LastInBag)
		{
			EXPECT_EQ(Hero->Bag.Last(), FName(Case.LastInBag)) << Case.Text;
		}
		EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), Case.Draughts) << Case.Text;
	}
	Hero->ChangeClass(0);
	Hero->ReceiveLoot(Item("wool_breeches"));
	// The test doesn't call RecomputeStats after the loot, so the 3 armour of the breeches must
	// have been added by ReceiveLoot itself.
	EXPECT_EQ(Hero->Combat->Armor, Copy.Pack().Classes[0].BaseStats.Armor + 3.0f) << "a worn item counts at once";
}

TEST_F(FInventoryTest, WearingTakingOffAndThrowingAway)
{
	SetLevel(10);
	Hero->Equipment.Add(FName("ring"), FName("tin_moor_ring"));
	Hero->Bag = {FName("bog_boots"), FName("drowned_gold_ring"), FName("felt_hood")};

	EXPECT_EQ(Hero->EquipFromBag(1), "Equipped Ring of Drowned Gold.");
	EXPECT_EQ(Hero->Bag, TArray<FName>({FName("bog_boots"), FName("tin_moor_ring"), FName("felt_hood")})) << "a swap keeps the bag's length and order";
	EXPECT_EQ(Hero->Equipment.FindRef(FName("ring")), FName("drowned_gold_ring"));

	EXPECT_EQ(Hero->EquipFromBag(2), "Equipped Shepherd's Felt Hood.");
	EXPECT_EQ(Hero->Bag, TArray<FName>({FName("bog_boots"), FName("tin_moor_ring")})) << "into an empty slot the item leaves the bag";

	// The hood has just left the bag with two items, so the bow lands at index 2.
	Hero->Bag.Add(FName("reed_bow"));
	EXPECT_EQ(Hero->EquipFromBag(2), "You can't wear Reed-Fowler's Bow: A Road-Warden can't use a bow.");
	EXPECT_EQ(Hero->Bag.Num(), 3);

	// The main hand can be swapped but not emptied. The two refusals differ in their last word,
	// "instead" here and "first" when throwing away.
	EXPECT_EQ(Hero->Unequip(RpgVocabulary::MainHand), "You need a weapon in your main hand. Wear another one instead.");
	EXPECT_EQ(Hero->ThrowAwayEquipped(RpgVocabulary::MainHand), "You need a weapon in your main hand. Wear another one first.");
	EXPECT_EQ(Hero->Equipment.FindRef(RpgVocabulary::MainHand), FName("peatcutters_axe"));

	EXPECT_EQ(Hero->Unequip(FName("head")), "Took off Shepherd's Felt Hood.");
	EXPECT_EQ(Hero->Bag.Last(), FName("felt_hood"));
	// The bag holds four items by now and is topped up to 20. Taking off needs a free place and is
	// refused, while throwing away needs none and still works.
	FillBag(20);
	EXPECT_EQ(Hero->Unequip(FName("ring")), "Your bag is full, so Ring of Drowned Gold stays on.");
	EXPECT_EQ(Hero->ThrowAwayEquipped(FName("ring")), "Threw away Ring of Drowned Gold.");
	EXPECT_FALSE(Hero->Equipment.Contains(FName("ring"))) << "thrown away, not put in the bag";
	EXPECT_EQ(Hero->Bag.Num(), 20);

	EXPECT_EQ(Hero->ThrowAwayBagItem(0), "Threw away Bog Boots.");
	EXPECT_EQ(Hero->Bag[0], FName("tin_moor_ring")) << "later items move up";
	// An id without a definition can't be worn but can still be thrown away, so it doesn't block
	// its place in the bag for good.
	Hero->Bag[0] = FName("gone_from_the_pack");
	EXPECT_EQ(Hero->EquipFromBag(0), "") << "an unknown item can't be worn, silently";
	EXPECT_EQ(Hero->ThrowAwayBagItem(0), "Threw away an unknown item.");

	EXPECT_EQ(Hero->ThrowAwayPotions(FName("myrtle_draught")), "Threw away 2 Bog-Myrtle Draught.");
	// Throwing potions away removes the entry, unlike drinking the last one, which leaves a stack
	// of 0.
	EXPECT_FALSE(Hero->Consumables.Contains(FName("myrtle_draught")));
	Hero->Consumables.Add(FName("gone_potion"), 3);
	EXPECT_EQ(Hero->ThrowAwayPotions(FName("gone_potion")), "Threw away 3 potions.");

	// Nothing there: nothing happens and nothing is said.
	Hero->Equipment.Add(FName("amulet"), FName("gone_amulet"));
	const TArray<FName> Bag = Hero->Bag;
	// Bag.Num() is the first index past the end. The feet slot is empty, the amulet slot holds an
	// id without a definition, and there is no honey_elixir stack.
	const FString Silent[] = {Hero->EquipFromBag(-1), Hero->EquipFromBag(Bag.Num()), Hero->ThrowAwayBagItem(-1), Hero->ThrowAwayBagItem(1 << 30), Hero->Unequip(FName("feet")),
		Hero->Unequip(FName("no_such_slot")), Hero->Unequip(FName("amulet")), Hero->ThrowAwayEquipped(FName("amulet")), Hero->ThrowAwayEquipped(FName()), Hero->ThrowAwayPotions(FName("honey_elixir"))};
	for (const FString& Text : Silent)
	{
		EXPECT_EQ(Text, "");
	}
	EXPECT_EQ(Hero->Bag, Bag);
	EXPECT_EQ(Hero->Equipment.FindRef(FName("amulet")), FName("gone_amulet"));
}

TEST_F(FInventoryTest, WearProblemsComeInTheirOrder)
{
	// Sword and Axe are copies, so changing them leaves the pack's own definitions as they were.
	FRpgItemDef Sword = Item("peatcutters_axe");
	Sword.WeaponType = FName("great_sword");
	Sword.RequiredLevel = 5;
	FRpgItemDef Axe = Item("peatcutters_axe");
	Axe.RequiredLevel = 5;
	struct FCase
	{
		const FRpgItemDef* Item;
		int32 Level;
		bool bClass;
		const char* Problem;
	};
	// Where two problems apply, the earlier rule must win: class chosen, then potion, then level,
	// then weapon type. At level 3 the sword fails on both level and type and reports the level;
	// at level 5 only the type is left. The axe with the same required level passes, so the type
	// is what stops the sword.
	const FCase Cases[] = {
		{&Item("myrtle_draught"), 1, false, "No class chosen"},
		{&Item("myrtle_draught"), 1, true, "Drink it instead (click it)"},
		{&Sword, 3, true, "Needs level 5"},
		{&Sword, 5, true, "A Road-Warden can't use a great sword"},
		{&Axe, 5, true, ""},
		{&Item("felt_hood"), 1, true, ""},
	};
	for (const FCase& Case : Cases)
	{
		Hero->ClassIndex = Case.bClass ? 0 : -1;
		Hero->Combat->Level = Case.Level;
		EXPECT_EQ(Hero->GetWearProblem(*Case.Item), FString(Case.Problem)) << Case.Problem;
	}
	Hero->ClassIndex = -1;
	EXPECT_EQ(Hero->OfferItem(Item("myrtle_draught")), "") << "without a class nothing is offered";
}

TEST_F(FInventoryTest, APotionHealsToFullOnItsOwnCooldown)
{
	ARpgGameState* GameState = Copy.GameState();
	ASSERT_NE(GameState, nullptr);
	const float Max = Hero->Combat->MaxHealth;
	Hero->Combat->Health = Max - 20.0f;
	// An empty name leaves the choice to the hero, who drinks the one kind of potion carried.
	Hero->UseConsumable(FName());
	EXPECT_EQ(Copy.CountMessages("You drink Bog-Myrtle Draught: +20 health."), 1);
	EXPECT_EQ(Hero->Combat->Health, Max);
	EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 1);
	EXPECT_EQ(Hero->GetConsumableCount(), 1);
	EXPECT_NEAR(Hero->GetConsumableCooldown(), 15.0f, 0.01f) << "the potion's own cooldown, not the global one";

	// Two of the 15 seconds pass, which leaves 13 for the check below.
	Copy.Tick(2.0);
	Hero->Combat->Health = Max - 50.0f;
	const int32 MessagesBefore = Copy.Controller()->Messages.Num();
	Hero->UseConsumable(FName("myrtle_draught"));
	EXPECT_EQ(Copy.Controller()->Messages.Num(), MessagesBefore) << "cooling down: nothing happens, nothing is said";
	EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 1);
	EXPECT_NEAR(Hero->GetConsumableCooldown(), 13.0f, 0.05f);

	// Slightly more than the 13 seconds left, so the cooldown is surely over.
	Copy.Tick(13.1);
	EXPECT_EQ(Hero->GetConsumableCooldown(), 0.0f);
	Hero->Combat->Health = Max - 50.0f;
	// The hero has no honey_elixir, and asking for it must not fall back to the draught.
	Hero->UseConsumable(FName("honey_elixir"));
	EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 1) << "only the potion asked for";
	Hero->UseConsumable(FName("myrtle_draught"));
	EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 0) << "an emptied stack stays";
	EXPECT_TRUE(Hero->Consumables.Contains(FName("myrtle_draught")));
	// The draught drunk just now has started a new cooldown, but its stack is at 0 and so no
	// longer counts.
	EXPECT_EQ(Hero->GetConsumableCooldown(), 0.0f) << "an empty stack is not counted";
	// Waits longer than the 15 seconds, so that the empty stack and not the cooldown is what
	// prevents the next drink.
	Copy.Tick(16.0);
	Hero->UseConsumable(FName());
	EXPECT_EQ(Hero->Consumables.FindRef(FName("myrtle_draught")), 0) << "none left to drink";
}

TEST(InventoryTextTest, StatsAndScores)
{
	FRpgItemStats Stats;
	EXPECT_EQ(DescribeItemStats(Stats), "");
	Stats.WeaponDamage = 5.0f;
	Stats.Dexterity = -2.0f;
	EXPECT_EQ(DescribeItemStats(Stats), "+5 damage, -2 dexterity");
	// The fields are in another order than the text: armour is the last field, 7, but comes second
	// in the description. Seven different values would expose a mix-up.
	Stats = FRpgItemStats{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
	EXPECT_EQ(DescribeItemStats(Stats), "+1 damage, +7 armor, +2 health, +3 resource, +4 strength, +5 dexterity, +6 intelligence");

	FMatchCopy Copy;
	Copy.Play();
	ARpgPlayerCharacter* Hero = Copy.Hero();
	FRpgItemDef Item;
	// In field order: 10 damage, 50 health, 99 resource, 4 strength, 8 dexterity, 8 intelligence
	// and 3 armour. That gives 3 + 10 + 30 + 8 = 51; resource, dexterity and intelligence add
	// nothing for this class, and the large 99 would show at once if it did.
	Item.Stats = FRpgItemStats{10.0f, 50.0f, 99.0f, 4.0f, 8.0f, 8.0f, 3.0f};
	// armour 3 + 0.2 x 50 health + 3 x 10 damage + 2 x 4 strength (a Road-Warden's stat).
	EXPECT_FLOAT_EQ(Hero->ItemScore(Item), 51.0f);
}

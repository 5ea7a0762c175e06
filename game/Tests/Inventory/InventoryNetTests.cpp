/*
 * Checks that inventory requests made on a client's copy of a hero are carried out on the host,
 * come back to that client and are answered with one message, and that bad requests leave no
 * trace. Both tests write the starting state straight into the host's copy and pump the session
 * until the client's copy matches, so that later differences come from the requests alone. The
 * first test walks through steps that each build on the bag left by the step before. The second
 * keeps copies of the host's state, sends it requests it must ignore and compares afterwards.
 */
#include "MatchNetSession.h"
#include "RpgCombatComponent.h"
#include "RpgVocabulary.h"

#include <climits>

namespace
{
bool SameView(const ARpgPlayerCharacter* Client, const ARpgPlayerCharacter* Host)
{
	// The two maps are compared by size only; what they hold is compared through NetEquipment and
	// NetConsumables. A client that has received one form but not caught up with the other
	// therefore doesn't count as equal yet.
	return Client->Bag == Host->Bag && Client->Gold == Host->Gold && Client->Equipment.Num() == Host->Equipment.Num() && Client->Consumables.Num() == Host->Consumables.Num() &&
		   Client->NetEquipment == Host->NetEquipment && Client->NetConsumables == Host->NetConsumables;
}
} // namespace

TEST(InventoryNetTest, AClientsRequestsAreAnsweredAndItSeesTheResult)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	ASSERT_TRUE(Session.ForgetFirstMessages());
	ARpgPlayerCharacter* OnHost = HostCopyOf(Session.Host, Session.One);
	ARpgPlayerCharacter* Mine = HeroOf(Session.One);
	OnHost->Combat->Level = 10;
	OnHost->RecomputeStats(true);
	OnHost->Gold = 17;
	OnHost->Equipment.Add(FName("ring"), FName("tin_moor_ring"));
	OnHost->Bag = {FName("drowned_gold_ring"), FName("felt_hood"), FName("reed_bow")};
	ASSERT_TRUE(Pump(Session.All(), [&] { return SameView(Mine, OnHost); }, 5.0));
	EXPECT_EQ(Mine->Equipment.FindRef(FName("ring")), FName("tin_moor_ring"));
	EXPECT_EQ(Mine->Consumables.FindRef(FName("myrtle_draught")), 2);
	EXPECT_EQ(Mine->Gold, 17);

	struct FStep
	{
		std::function<void()> Ask;
		const char* Told;
		TArray<FName> Bag;
		const char* Ring; // "" : nothing worn there
		int32 Draughts;   // -1 : no entry
	};
	// The indices follow from the rows above them: wearing index 0 swaps the two rings in place,
	// taking the ring off appends it at index 3, and throwing away index 2 removes the bow, so the
	// ring moves up to index 2. EquipFromBag returns an empty text on the client, because the
	// answer comes later as a message.
	const FStep Steps[] = {
		{[&] { EXPECT_EQ(Mine->EquipFromBag(0), ""); }, "Equipped Ring of Drowned Gold.", {FName("tin_moor_ring"), FName("felt_hood"), FName("reed_bow")}, "drowned_gold_ring", 2},
		{[&] { Mine->Unequip(FName("ring")); }, "Took off Ring of Drowned Gold.", {FName("tin_moor_ring"), FName("felt_hood"), FName("reed_bow"), FName("drowned_gold_ring")}, "", 2},
		{[&] { Mine->ThrowAwayBagItem(2); }, "Threw away Reed-Fowler's Bow.", {FName("tin_moor_ring"), FName("felt_hood"), FName("drowned_gold_ring")}, "", 2},
		{[&] { Mine->ThrowAwayEquipped(RpgVocabulary::MainHand); }, "You need a weapon in your main hand. Wear another one first.", {FName("tin_moor_ring"), FName("felt_hood"), FName("drowned_gold_ring")}, "", 2},
		{[&] {
			 // The wound is made on the host, since the client's copy only mirrors it. With 20
			 // health missing the answer has to say +20.
			 OnHost->Combat->Health = OnHost->Combat->MaxHealth - 20.0f;
			 Mine->UseConsumable(FName());
		 },
			"You drink Bog-Myrtle Draught: +20 health.", {FName("tin_moor_ring"), FName("felt_hood"), FName("drowned_gold_ring")}, "", 1},
		{[&] { Mine->ThrowAwayPotions(FName("myrtle_draught")); }, "Threw away 1 Bog-Myrtle Draught.", {FName("tin_moor_ring"), FName("felt_hood"), FName("drowned_gold_ring")}, "", -1},
	};
	ARpgPlayerController* Seat = RpgController(Session.One);
	for (const FStep& Step : Steps)
	{
		const int32 Said = Seat->Messages.Num();
		Step.Ask();
		// The steps' texts all differ, so a message from an earlier step can't end the wait.
		// Message and state may arrive in either order, hence both conditions.
		EXPECT_TRUE(Pump(Session.All(), [&] { return Seat->Messages.Contains(Step.Told) && SameView(Mine, OnHost); }, 5.0)) << Step.Told;
		// A second answer to the same request would need a little time to show up, so a few more
		// frames run before counting.
		PumpFrames(Session.All(), 5);
		// A full message list doesn't grow: once Said equals MaxMessages, the expected count stays
		// there.
		EXPECT_EQ(Seat->Messages.Num(), FMath::Min(Said + 1, ARpgPlayerController::MaxMessages)) << "one answer: " << Step.Told;
		EXPECT_EQ(Mine->Bag, Step.Bag) << Step.Told;
		EXPECT_EQ(Mine->Equipment.FindRef(FName("ring")), FName(Step.Ring)) << Step.Told;
		EXPECT_EQ(Mine->Equipment.FindRef(RpgVocabulary::MainHand), FName("peatcutters_axe")) << Step.Told;
		// Find tells a missing entry from an empty stack, where FindRef would give 0 for both. The
		// last step throws away the one potion left and expects no entry, so -1.
		const int32* Draughts = Mine->Consumables.Find(FName("myrtle_draught"));
		EXPECT_EQ(Draughts ? *Draughts : -1, Step.Draughts) << Step.Told;
	}
	EXPECT_TRUE(Session.Two.Find<ARpgPlayerCharacter>(OnHost)->Bag.IsEmpty()) << "another player's copy never sees the bag";
}

TEST(InventoryNetTest, BadRequestsChangeNothingAndSayNothing)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	// The closing checks expect both message lists to be empty, so what was said while joining has
	// to be gone first.
	ASSERT_TRUE(Session.ForgetFirstMessages());
	ARpgPlayerCharacter* OnHost = HostCopyOf(Session.Host, Session.One);
	// Index 0 is a real item and index 1 an unknown id, which makes 2 the first index past the
	// end.
	OnHost->Bag = {FName("felt_hood"), FName("gone_from_the_pack")};
	OnHost->Equipment.Add(FName("amulet"), FName("gone_amulet"));
	OnHost->Consumables.Add(FName("honey_elixir"), 0);
	ARpgPlayerCharacter* Mine = HeroOf(Session.One);
	ARpgPlayerCharacter* TheirsAsSeenByTwo = Session.Two.Find<ARpgPlayerCharacter>(OnHost);
	ASSERT_NE(TheirsAsSeenByTwo, nullptr);
	ASSERT_TRUE(Pump(Session.All(), [&] { return SameView(Mine, OnHost); }, 5.0));
	const TArray<FName> Bag = OnHost->Bag;
	const TMap<FName, FName> Equipment = OnHost->Equipment;
	const TMap<FName, int32> Consumables = OnHost->Consumables;

	for (int32 Round = 0; Round < 3; ++Round)
	{
		for (const int32 Index : {-1, 2, INT_MAX, INT_MIN, 1 << 30})
		{
			Mine->ServerInventory(0, Index, FName());
			Mine->ServerInventory(2, Index, FName());
		}
		Mine->ServerInventory(0, 1, FName()); // an id gone from the pack can't be worn
		// The actions used in this test are 0 to 4, so 5 is the first unknown value and 255 the
		// largest a uint8 can hold.
		for (const uint8 Action : {uint8(5), uint8(9), uint8(255)})
		{
			Mine->ServerInventory(Action, 0, RpgVocabulary::MainHand);
		}
		for (const char* Name : {"", "no_such_slot", "amulet", "head"})
		{
			Mine->ServerInventory(1, -1, FName(Name));
			Mine->ServerInventory(3, -1, FName(Name));
		}
		for (const char* Name : {"", "no_such_potion", "honey_elixir", "felt_hood"})
		{
			Mine->ServerInventory(4, -1, FName(Name));
		}
		// An empty stack, an id gone from the pack and an item that is no potion.
		for (const char* Name : {"no_such_potion", "honey_elixir", "felt_hood"})
		{
			Mine->ServerUseConsumable(FName(Name));
		}
		// Asking for a hero this copy does not own.
		TheirsAsSeenByTwo->ServerInventory(2, 0, FName());
		// The hero does have this potion, and index 0 above is a real item, so only the missing
		// ownership can stop these requests.
		TheirsAsSeenByTwo->ServerInventory(4, -1, FName("myrtle_draught"));
		TheirsAsSeenByTwo->ServerUseConsumable(FName());
	}
	// There is no event to wait for when nothing should happen, so a fixed number of frames gives
	// the requests time to reach the host.
	PumpFrames(Session.All(), 30);
	EXPECT_EQ(OnHost->Bag, Bag);
	EXPECT_EQ(OnHost->Equipment.Num(), Equipment.Num());
	EXPECT_EQ(OnHost->Equipment.FindRef(FName("amulet")), FName("gone_amulet"));
	EXPECT_EQ(OnHost->Consumables.FindRef(FName("myrtle_draught")), Consumables.FindRef(FName("myrtle_draught")));
	EXPECT_EQ(OnHost->Consumables.Num(), Consumables.Num());
	EXPECT_TRUE(OnHost->Combat->Cooldowns.IsEmpty()) << "no potion was drunk";
	EXPECT_TRUE(RpgController(Session.One)->Messages.IsEmpty());
	EXPECT_TRUE(RpgController(Session.Two)->Messages.IsEmpty());
}

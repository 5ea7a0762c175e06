/*
 * Drives the inventory panel with the mouse and the potion key, then checks both the hero's
 * belongings and what the HUD drew. The cell helpers repeat the panel's layout in canvas pixels,
 * so a change to the layout has to be made here as well. A drag moves the mouse, draws the panel
 * and ticks a frame for each button event, so the press and the release are each handled against a
 * panel that has just been drawn. Results are read from the bag, equipment, potions and messages,
 * or from the canvas items by text and colour.
 */
#include "ControlsTestWorld.h"

#include "RpgCombatComponent.h"

#include <cmath>

// The inventory panel at 1280 x 720: its window's top-left corner is (200, 80).
namespace
{
constexpr double PanelLeft = 200.0;
constexpr double PanelTop = 80.0;

// Gives the centre of bag cell i. Cells are 64 pixels wide, 72 apart and five to a row: cell 7 is
// column 2 of row 1, at x = 200 + 450 + 144 + 32 = 826 and y = 80 + 60 + 72 + 32 = 244.
FVector2D BagCell(int32 i)
{
	return FVector2D(PanelLeft + 450.0 + 72.0 * (i % 5) + 32.0, PanelTop + 60.0 + 72.0 * (i / 5) + 32.0);
}
// Gear cells run downwards. Index 0 is the head and 1 the chest here, and in the weapon column 0
// is the main hand and 1 the off hand.
FVector2D ArmourCell(int32 i) { return FVector2D(PanelLeft + 20.0 + 32.0, PanelTop + 60.0 + 72.0 * i + 32.0); }
FVector2D WeaponCell(int32 i) { return FVector2D(PanelLeft + 340.0 + 32.0, PanelTop + 60.0 + 72.0 * i + 32.0); }
FVector2D PotionCell(int32 k) { return FVector2D(PanelLeft + 450.0 + 72.0 * k + 32.0, PanelTop + 378.0 + 32.0); }
// 738 is 450 + 4 * 72, the fifth column of the potion row, which leaves the first four columns to
// the potions.
const FVector2D Trash(PanelLeft + 738.0 + 32.0, PanelTop + 378.0 + 32.0);

// TooltipOf recognises the tooltip by this exact colour, so it has to stay equal to the one the
// HUD draws with.
const FLinearColor TooltipBacking(0.05f, 0.05f, 0.07f, 0.95f);

struct FInventoryGame : FControlsGame
{
	FInventoryGame()
	{
		Play();
		Tick(0.5);
		Tap(EKeys::I);
		// EXPECT rather than ASSERT, since an ASSERT returns from its function in a way a
		// constructor does not allow.
		EXPECT_EQ(HUD()->OpenPanel, 2);
	}
	const FRpgItemDef& Item(const char* Id) const
	{
		const FRpgItemDef* Found = Packs()->FindItem(FName(Id));
		EXPECT_TRUE(Found) << Id;
		return *Found;
	}
	// A Road-Warden with an axe and a jerkin on, a hood, boots and a bow in the bag, two draughts.
	void Reset()
	{
		ARpgPlayerCharacter* H = Hero();
		H->Bag = {FName("felt_hood"), FName("bog_boots"), FName("reed_bow")};
		H->Equipment.Empty();
		H->Equipment.Add(FName("main_hand"), FName("peatcutters_axe"));
		H->Equipment.Add(FName("chest"), FName("oiled_jerkin"));
		H->Consumables.Empty();
		H->Consumables.Add(FName("myrtle_draught"), 2);
		// Cooldowns are cleared so that a drink in one case cannot block a drink in a later one,
		// and the messages so that LastMessage speaks of the current case alone.
		H->Combat->Cooldowns.Empty();
		H->Combat->GlobalCooldownEnd = 0.0;
		Controller()->Messages.Empty();
		DrawHudFrame();
	}
	// A press at From and a release at To, with the panel drawn in between as the engine would.
	void Drag(const FVector2D& From, const FVector2D& To)
	{
		// The button events each get a frame of their own. With press and release in the same
		// frame the mouse would not move while the item is held.
		MoveMouse(From.X, From.Y);
		DrawHudFrame();
		Press(EKeys::LeftMouseButton);
		Frame();
		MoveMouse(To.X, To.Y);
		DrawHudFrame();
		Release(EKeys::LeftMouseButton);
		Frame();
	}
	FString LastMessage() const { return Controller()->Messages.IsEmpty() ? FString() : Controller()->Messages.Last(); }
	FString Worn(const char* Slot) const
	{
		// A slot with nothing in it gives an empty string, which is what the cases write for a
		// bare head or chest.
		const FName* Id = Hero()->Equipment.Find(FName(Slot));
		return Id ? Id->ToString() : FString();
	}
	FString BagText() const
	{
		// Joined in bag order, so one comparison checks the contents and their order together.
		TArray<FString> Ids;
		for (const FName& Id : Hero()->Bag)
		{
			Ids.Add(Id.ToString());
		}
		return FString::Join(Ids, ",");
	}
};

// The texts drawn after the last tooltip backing, and that backing.
TArray<FCanvasItem> TooltipOf(const TArray<FCanvasItem>& Items, FCanvasItem* Backing = nullptr)
{
	TArray<FCanvasItem> Lines;
	// Searches backwards because the tooltip is drawn on top of the panel. Everything after its
	// backing counts as a line of it. Without a tooltip the result is empty and Backing keeps its
	// old value.
	for (int32 i = Items.Num() - 1; i >= 0; --i)
	{
		if (Items[i].Kind == ECanvasItemKind::Rect && Items[i].Color == TooltipBacking)
		{
			if (Backing)
			{
				*Backing = Items[i];
			}
			for (int32 k = i + 1; k < Items.Num(); ++k)
			{
				Lines.Add(Items[k]);
			}
			break;
		}
	}
	return Lines;
}

// The result points into Items, so it is good only until that array is assigned again or
// destroyed.
const FCanvasItem* FindText(const TArray<FCanvasItem>& Items, const FString& Text)
{
	for (const FCanvasItem& Item : Items)
	{
		if (Item.Kind == ECanvasItemKind::Text && Item.Text == Text)
		{
			return &Item;
		}
	}
	return nullptr;
}

FString EquipmentLine(const TArray<FCanvasItem>& Items)
{
	for (const FCanvasItem& Item : Items)
	{
		// Matched by its beginning, since the armour, gold, potion count and cooldown that follow
		// change from frame to frame.
		if (Item.Kind == ECanvasItemKind::Text && Item.Text.StartsWith("Weapon: "))
		{
			return Item.Text;
		}
	}
	return FString();
}
} // namespace

// Every mouse gesture of the panel, each from the same inventory: what changed and what the player
// was told. A press and release less than 6 pixels apart is a click; 6 or more is a drop.
TEST(InventoryPanelTest, ClicksAndDropsCallTheHerosOperations)
{
	FTempProject Project;
	FInventoryGame Game;
	ASSERT_TRUE(Game.Hero());
	const FString Hood = Game.Item("felt_hood").Name;
	const FString Jerkin = Game.Item("oiled_jerkin").Name;
	const FString Bow = Game.Item("reed_bow").Name;
	const FString Draught = Game.Item("myrtle_draught").Name;
	const FString StartBag = "felt_hood,bog_boots,reed_bow";

	struct FCase
	{
		const char* Name;
		FVector2D From;
		FVector2D To;
		FString Bag;
		FString Head;
		FString Chest;
		int32 Draughts;
		FString Message;
	};
	// The offset (3, 4) is 5 pixels long and so still a click, while (6, 0) is exactly 6 and
	// already a drop. The jerkin dropped on bag cell 12 ends up directly after the three items, so
	// the cell aimed at does not set its place. Dropping potions on the trash removes the whole
	// stack of 2, while a click uses up one. Gestures that change nothing leave no message.
	const FCase Cases[] = {
		{"a click wears a bag item", BagCell(0), BagCell(0) + FVector2D(3.0, 4.0), "bog_boots,reed_bow", "felt_hood", "oiled_jerkin", 2, FString::Printf("Equipped %s.", *Hood)},
		{"6 pixels make a drop on itself, which does nothing", BagCell(0), BagCell(0) + FVector2D(6.0, 0.0), StartBag, "", "oiled_jerkin", 2, ""},
		{"a bag item dropped on its own gear cell is worn", BagCell(0), ArmourCell(0), "bog_boots,reed_bow", "felt_hood", "oiled_jerkin", 2, FString::Printf("Equipped %s.", *Hood)},
		{"a bag item on the wrong gear cell says where it goes", BagCell(1), ArmourCell(0), StartBag, "", "oiled_jerkin", 2, FString::Printf("%s goes in the feet slot.", *Game.Item("bog_boots").Name)},
		{"a weapon on the off hand names its slot with a space", BagCell(2), WeaponCell(1), StartBag, "", "oiled_jerkin", 2, FString::Printf("%s goes in the main hand slot.", *Bow)},
		{"a bag item on the trash is thrown away", BagCell(2), Trash, "felt_hood,bog_boots", "", "oiled_jerkin", 2, FString::Printf("Threw away %s.", *Bow)},
		{"a bag item on another bag cell stays", BagCell(0), BagCell(4), StartBag, "", "oiled_jerkin", 2, ""},
		{"a worn item dropped on the bag is taken off", ArmourCell(1), BagCell(12), StartBag + ",oiled_jerkin", "", "", 2, FString::Printf("Took off %s.", *Jerkin)},
		{"a worn item on the trash is thrown away", ArmourCell(1), Trash, StartBag, "", "", 2, FString::Printf("Threw away %s.", *Jerkin)},
		{"a worn item on another gear cell stays", ArmourCell(1), ArmourCell(3), StartBag, "", "oiled_jerkin", 2, ""},
		{"potions on the trash are thrown away", PotionCell(0), Trash, StartBag, "", "oiled_jerkin", 0, FString::Printf("Threw away 2 %s.", *Draught)},
		{"potions dropped on the bag stay", PotionCell(0), BagCell(6), StartBag, "", "oiled_jerkin", 2, ""},
		{"a click on a potion drinks it", PotionCell(0), PotionCell(0), StartBag, "", "oiled_jerkin", 1, ""},
		{"a press on an empty cell starts nothing", BagCell(10), Trash, StartBag, "", "oiled_jerkin", 2, ""},
		{"a press outside the cells starts nothing", FVector2D(PanelLeft + 5.0, PanelTop + 5.0), Trash, StartBag, "", "oiled_jerkin", 2, ""},
	};
	for (const FCase& Case : Cases)
	{
		Game.Reset();
		Game.Drag(Case.From, Case.To);
		EXPECT_EQ(Game.BagText(), Case.Bag) << Case.Name;
		EXPECT_EQ(Game.Worn("head"), Case.Head) << Case.Name;
		EXPECT_EQ(Game.Worn("chest"), Case.Chest) << Case.Name;
		// Find gives null once the entry is gone, so a removed stack and a stack of zero both
		// count as 0.
		const int32* Draughts = Game.Hero()->Consumables.Find(FName("myrtle_draught"));
		EXPECT_EQ(Draughts ? *Draughts : 0, Case.Draughts) << Case.Name;
		// Only the drinking case ends with one draught, and its message is left unchecked.
		if (Case.Draughts != 1)
		{
			EXPECT_EQ(Game.LastMessage(), Case.Message) << Case.Name;
		}
		// A default slot means nothing is held. One left set would carry the drag into the next
		// case.
		EXPECT_EQ(Game.HUD()->PressedSlot, FRpgInventorySlot()) << Case.Name << ": the release ends the drag";
	}

	// The secondary button acts on the cell under the mouse at once, without a drag.
	Game.Reset();
	Game.MoveMouse(ArmourCell(1).X, ArmourCell(1).Y);
	Game.Tap(EKeys::RightMouseButton);
	EXPECT_EQ(Game.Worn("chest"), FString());
	EXPECT_EQ(Game.LastMessage(), FString::Printf("Took off %s.", *Jerkin));

	// With the panel closed the primary button is the first hotbar slot again and touches nothing.
	Game.Reset();
	Game.Tap(EKeys::I);
	ASSERT_EQ(Game.HUD()->OpenPanel, 0);
	// Press and release at the same point would be a click that wears the hood if the panel were
	// open, so an unchanged bag shows that the closed panel takes no clicks.
	Game.Drag(BagCell(0), BagCell(0));
	EXPECT_EQ(Game.BagText(), StartBag);
}

TEST(InventoryPanelTest, CellsTooltipsAndTheHeldItem)
{
	FTempProject Project;
	// The plain game is used because FInventoryGame starts playing in its constructor, and here
	// the pack must be extended first.
	FControlsGame Base;
	// Five more kinds of potion than the panel has cells for.
	FRpgPack& Pack = Base.Pack();
	// Copied by value, because Pack.Items grows in the loop and may move its elements in memory.
	const FRpgItemDef Draught = *Base.Packs()->FindItem(FName("myrtle_draught"));
	for (int32 i = 1; i <= 4; ++i)
	{
		FRpgItemDef Extra = Draught;
		Extra.Id = FName(*FString::Printf("potion_%d", i));
		// Num() is the index the new item is about to take, so the index has to be recorded before
		// the item is added.
		Base.Packs()->ItemIndexById.Add(Extra.Id, Pack.Items.Num());
		Pack.Items.Add(Extra);
	}
	Base.Play();
	Base.Tick(0.5);
	Base.Tap(EKeys::I);
	ARpgPlayerCharacter* Hero = Base.Hero();
	ARpgHUD* HUD = Base.HUD();
	ASSERT_TRUE(Hero && HUD && HUD->OpenPanel == 2);
	// The unknown id still takes up a cell and counts towards the 5 of 20. The second hood lies in
	// cell 4, so a check on the hood's name alone would not tell the two cells apart.
	Hero->Bag = {FName("reed_bow"), FName("felt_hood"), FName("no_such_item"), FName("bog_boots"), FName("felt_hood")};
	Hero->Consumables.Empty();
	// An unknown kind and an empty stack come first and must be passed over without using up a
	// cell. The elixir at the end is the fifth valid kind and finds no cell left.
	Hero->Consumables.Add(FName("no_such_potion"), 3);
	Hero->Consumables.Add(FName("myrtle_draught"), 0);
	Hero->Consumables.Add(FName("potion_1"), 1);
	Hero->Consumables.Add(FName("potion_2"), 2);
	Hero->Consumables.Add(FName("potion_3"), 1);
	Hero->Consumables.Add(FName("potion_4"), 5);
	Hero->Consumables.Add(FName("honey_elixir"), 1);

	// Only the first four known, non-empty potion kinds, in stored order, get cells.
	Base.MoveMouse(BagCell(0).X, BagCell(0).Y);
	TArray<FCanvasItem> Items = Base.DrawHudFrame();
	TArray<FString> PotionCells;
	for (const ARpgHUD::FInventoryHitBox& Box : HUD->InventoryHitBoxes)
	{
		if (Box.Slot.Kind == 3)
		{
			PotionCells.Add(Box.Slot.Name.ToString());
		}
	}
	EXPECT_EQ(FString::Join(PotionCells, ","), FString("potion_1,potion_2,potion_3,potion_4"));
	EXPECT_NE(FindText(Items, "x5"), nullptr) << "a stack shows its count";
	// Nine gear cells, 20 bag cells, four potions and the trash make 34. Empty bag cells have
	// boxes as well, since the bag holds only five items.
	ASSERT_EQ(HUD->InventoryHitBoxes.Num(), 5 + 4 + 20 + 4 + 1);
	EXPECT_EQ(HUD->InventoryHitBoxes.Last().Slot.Kind, 4) << "the trash cell last";
	EXPECT_NE(FindText(Items, "Bag (5 / 20)"), nullptr);
	EXPECT_NE(FindText(Items, "off hand"), nullptr) << "an empty gear cell's label";

	// The bow is no Road-Warden's: a red veil over its cell, and a tooltip naming the problem.
	const FCanvasItem* Veil = nullptr;
	for (const FCanvasItem& Item : Items)
	{
		if (Item.Kind == ECanvasItemKind::Rect && Item.Color == FLinearColor(0.6f, 0.0f, 0.0f, 0.35f))
		{
			Veil = &Item;
		}
	}
	ASSERT_NE(Veil, nullptr);
	EXPECT_FLOAT_EQ(Veil->X, PanelLeft + 450.0f + 3.0f) << "inside the hovered cell's thicker border";
	// The hovered cell's border takes 3 pixels on each side of its 64, which leaves 58.
	EXPECT_FLOAT_EQ(Veil->W, 58.0f);
	const FRpgItemDef& Bow = *Base.Packs()->FindItem(FName("reed_bow"));
	const FRpgItemDef& Axe = *Base.Packs()->FindItem(FName("peatcutters_axe"));
	FCanvasItem Backing;
	TArray<FCanvasItem> Tip = TooltipOf(Items, &Backing);
	ASSERT_GE(Tip.Num(), 6);
	EXPECT_EQ(Tip[0].Text, Bow.Name);
	EXPECT_EQ(Tip[0].Scale, 0.85f);
	EXPECT_EQ(Tip[1].Text, FString("common main hand, level 1"));
	EXPECT_EQ(Tip[2].Text, DescribeItemStats(Bow.Stats));
	const FString Problem = Hero->GetWearProblem(Bow);
	ASSERT_FALSE(Problem.IsEmpty());
	const FCanvasItem* ProblemLine = FindText(Tip, Problem);
	ASSERT_NE(ProblemLine, nullptr);
	EXPECT_EQ(ProblemLine->Color, FLinearColor(0.8f, 0.15f, 0.12f, 1.0f));
	EXPECT_NE(FindText(Tip, FString::Printf("Worn now: %s", *Axe.Name)), nullptr);
	EXPECT_EQ(Tip.Last().Text, FString("Drag to the Trash to throw away"));
	// The backing is 16 pixels of padding plus 26 per line times that line's scale, so the name at
	// scale 0.85 adds 22.1.
	float Height = 16.0f;
	for (const FCanvasItem& Line : Tip)
	{
		Height += 26.0f * Line.Scale;
	}
	EXPECT_FLOAT_EQ(Backing.H, Height);
	EXPECT_FLOAT_EQ(Backing.X, BagCell(0).X + 18.0f);

	// What the other cells suggest; no tooltip over the trash or an empty cell.
	struct FHint
	{
		FVector2D Mouse;
		const char* Last;
	};
	// The hint depends on the kind of cell. Bag cell 7 is empty because the bag's five items fill
	// cells 0 to 4.
	const FHint Hints[] = {{BagCell(1), "Click to wear"}, {WeaponCell(0), "Click to take off"}, {PotionCell(1), "Click to drink"}, {Trash, ""}, {BagCell(7), ""}};
	for (const FHint& Hint : Hints)
	{
		Base.MoveMouse(Hint.Mouse.X, Hint.Mouse.Y);
		Tip = TooltipOf(Base.DrawHudFrame());
		EXPECT_EQ(Tip.IsEmpty() ? FString() : Tip.Last().Text, FString(Hint.Last)) << Hint.Last;
	}

	// On a small canvas the tooltip moves left of the right edge and above the bottom edge.
	const struct
	{
		// The window's corner is taken as (10, 10) on this canvas. The first point, (810, 130), is
		// near the right edge of bag cell 4, and the second, (470, 450), near the bottom of the
		// first potion cell.
		FVector2D Mouse;
	} Edges[] = {{FVector2D(10.0 + 450.0 + 288.0 + 62.0, 10.0 + 60.0 + 60.0)}, {FVector2D(10.0 + 450.0 + 10.0, 10.0 + 378.0 + 62.0)}};
	for (const auto& Edge : Edges)
	{
		Base.MoveMouse(Edge.Mouse.X, Edge.Mouse.Y);
		Tip = TooltipOf(Base.DrawHudFrame(900, 560), &Backing);
		ASSERT_FALSE(Tip.IsEmpty());
		// For the first point 810 + 18 = 828 is too far right, so the tooltip is held at 900 - 328
		// = 572. For the second, 488 is kept. Taking off 328 leaves 8 pixels beside a backing up
		// to 320 wide.
		EXPECT_FLOAT_EQ(Backing.X, FMath::Min(static_cast<float>(Edge.Mouse.X) + 18.0f, 900.0f - 328.0f));
		EXPECT_FLOAT_EQ(Backing.Y, FMath::Min(560.0f - Backing.H - 8.0f, static_cast<float>(Edge.Mouse.Y) + 18.0f));
		EXPECT_LE(Backing.X + Backing.W, 900.0f - 8.0f);
		EXPECT_LE(Backing.Y + Backing.H, 560.0f - 8.0f);
	}

	// While an item is held there is no tooltip; past 6 pixels it follows the mouse, and its own cell
	// shows its name in grey.
	Base.MoveMouse(BagCell(1).X, BagCell(1).Y);
	Base.DrawHudFrame();
	Base.Press(EKeys::LeftMouseButton);
	Base.Frame();
	const FRpgItemDef& Hood = *Base.Packs()->FindItem(FName("felt_hood"));
	// Three pixels is not yet a drag, but the item is held already, and that alone hides the
	// tooltip.
	Base.MoveMouse(BagCell(1).X + 3.0, BagCell(1).Y);
	Items = Base.DrawHudFrame();
	EXPECT_TRUE(TooltipOf(Items).IsEmpty());
	Base.MoveMouse(700.0, 600.0);
	Items = Base.DrawHudFrame();
	EXPECT_TRUE(TooltipOf(Items).IsEmpty());
	const TArray<FString> HoodLines = HUD->WrapText(Hood.Name, 56.0f, 0.55f);
	ASSERT_FALSE(HoodLines.IsEmpty());
	// The item under the mouse is drawn on top of everything else, so the last line of its name is
	// the frame's last item. Its cell is centred on the mouse with the text 5 pixels in: 700 - 32
	// + 5 = 673.
	const FCanvasItem& Follower = Items.Last();
	EXPECT_EQ(Follower.Text, HoodLines.Last());
	EXPECT_FLOAT_EQ(Follower.X, 700.0f - 32.0f + 5.0f);
	bool bGreyInCell = false;
	for (const FCanvasItem& Item : Items)
	{
		// The position is compared as well as the text, because the follower and the other hood
		// carry the same name. Cell 1 starts at 722, so its text is at 727.
		bGreyInCell = bGreyInCell || (Item.Text == HoodLines[0] && Item.X == static_cast<float>(BagCell(1).X - 32.0 + 5.0) && Item.Color == FLinearColor(0.6f, 0.6f, 0.6f, 1.0f));
	}
	EXPECT_TRUE(bGreyInCell);
	Base.Release(EKeys::LeftMouseButton);
	Base.Frame();
	EXPECT_EQ(Hero->Bag.Num(), 5) << "dropped outside the cells: nothing happens";
}

// The potion key drinks any potion; the equipment line counts what is left and shows the cooldown
// rounded up until it ends.
TEST(InventoryPanelTest, ThePotionKeyDrinksAndTheEquipmentLineShowsItsCooldown)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	Game.Tick(0.5);
	ARpgPlayerCharacter* Hero = Game.Hero();
	ASSERT_TRUE(Hero);
	const FRpgItemDef* Draught = Game.Packs()->FindItem(FName("myrtle_draught"));
	const FRpgItemDef* Weapon = Hero->GetEquippedItem(FName("main_hand"));
	ASSERT_TRUE(Draught && Weapon);
	ASSERT_EQ(Hero->Consumables.FindRef(Draught->Id), 2);
	const FString Start = FString::Printf("Weapon: %s   Armor %.0f   Gold %d   Potions 2 (Q)", *Weapon->Name, Hero->Combat->GetEffectiveArmor(), Hero->Gold);
	EXPECT_EQ(EquipmentLine(Game.DrawHudFrame()), Start);

	// Health is lowered first so that the drink has something to heal and the rise can be seen.
	Hero->Combat->Health = 10.0f;
	Game.Tap(EKeys::Q);
	EXPECT_EQ(Hero->Consumables.FindRef(Draught->Id), 1);
	EXPECT_GT(Hero->Combat->Health, 10.0f);
	const FString Drunk = FString::Printf("Weapon: %s   Armor %.0f   Gold %d   Potions 1 (Q)", *Weapon->Name, Hero->Combat->GetEffectiveArmor(), Hero->Gold);
	const float Cooldown = Hero->GetConsumableCooldown();
	ASSERT_GT(Cooldown, 0.0f);
	EXPECT_EQ(EquipmentLine(Game.DrawHudFrame()), Drunk + FString::Printf("  on cooldown %.0fs", std::ceil(Cooldown)));
	Game.Tap(EKeys::Q);
	EXPECT_EQ(Hero->Consumables.FindRef(Draught->Id), 1) << "not again while it cools down";

	// Leaves just under 4.5 seconds, as the frames of the key taps have passed too. Rounding to
	// nearest would show 4, so the 5 proves the rounding up. The 5 seconds ticked next run past
	// the end.
	Game.Tick(Cooldown - 4.5);
	EXPECT_EQ(EquipmentLine(Game.DrawHudFrame()), Drunk + "  on cooldown 5s");
	Game.Tick(5.0);
	EXPECT_EQ(EquipmentLine(Game.DrawHudFrame()), Drunk);

	// A worn id the pack does not know is no weapon.
	Hero->Equipment.Add(FName("main_hand"), FName("gone_from_the_pack"));
	EXPECT_TRUE(EquipmentLine(Game.DrawHudFrame()).StartsWith("Weapon: none   "));
}

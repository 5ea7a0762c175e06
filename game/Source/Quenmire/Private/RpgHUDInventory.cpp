/*
 * Draws the inventory window and turns the mouse on it into wearing, drinking, moving or throwing
 * away items. The window's cells leave hit boxes tagged with the slot they stand for, and hover,
 * tooltip, click and drop all find their slot by testing the mouse against those boxes. Input
 * therefore acts on the layout last drawn. A press remembers a slot and a position, the release
 * decides between click and drag, and the hero's own methods make the change.
 */
#include "RpgHUD.h"

#include "Engine/Canvas.h"
#include "Engine/Texture2D.h"
#include "RpgCombatComponent.h"
#include "RpgHUDColors.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"
#include "RpgSound.h"

namespace
{
using namespace RpgHUDColors;

constexpr float CellSize = 64.0f;
// Leaves 8 pixels between neighbouring cells, so the inclusive edges in HitTestInventory can't
// match two of them at once.
constexpr float CellStep = 72.0f;
// A press that moves this far (squared, in pixels) is a drag, not a click.
constexpr double DragDistanceSquared = 36.0;

const TArray<FName>& ArmourSlots()
{
	static const TArray<FName> Slots = {FName("head"), FName("chest"), FName("hands"), FName("legs"), FName("feet")};
	return Slots;
}

const TArray<FName>& WeaponAndJewellerySlots()
{
	static const TArray<FName> Slots = {FName("main_hand"), FName("off_hand"), FName("ring"), FName("amulet")};
	return Slots;
}

FString Spaced(FName Name)
{
	return Name.ToString().Replace("_", " ");
}

ARpgHUD::FInventoryHitBox MakeBox(double X, double Y, const FRpgInventorySlot& Slot)
{
	ARpgHUD::FInventoryHitBox Box;
	Box.Left = X;
	Box.Top = Y;
	Box.Right = X + CellSize;
	Box.Bottom = Y + CellSize;
	Box.Slot = Slot;
	return Box;
}

// Kind 1 is a worn slot, with the gear slot in Name; 2 is a bag cell, found by Index; 3 is a
// potion, with the item id in Name; 4 is the Trash. Callers fill the field a kind doesn't use with
// NAME_None or -1, so two slots made for the same place compare equal.
FRpgInventorySlot MakeSlot(uint8 Kind, FName Name, int32 Index)
{
	FRpgInventorySlot Slot;
	Slot.Kind = Kind;
	Slot.Name = Name;
	Slot.Index = Index;
	return Slot;
}

struct FTooltipLine
{
	FString Text;
	FLinearColor Color;
	float Scale;
};
} // namespace

FRpgInventorySlot ARpgHUD::HitTestInventory() const
{
	const FVector2D Mouse = GetMousePosition();
	for (const FInventoryHitBox& Box : InventoryHitBoxes)
	{
		if (Mouse.X >= Box.Left && Mouse.X <= Box.Right && Mouse.Y >= Box.Top && Mouse.Y <= Box.Bottom)
		{
			return Box.Slot;
		}
	}
	return FRpgInventorySlot();
}

// A slot names a place, not an item, so the item is looked up afresh on each call. Null comes back
// for a bag index past the end, for the Trash and without a hero or pack subsystem; callers use
// that as their test for an empty place.
const FRpgItemDef* ARpgHUD::GetSlotItem(const ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot) const
{
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (!Hero || !Packs)
	{
		return nullptr;
	}
	switch (Slot.Kind)
	{
	case 1:
		return Hero->GetEquippedItem(Slot.Name);
	case 2:
		return Hero->Bag.IsValidIndex(Slot.Index) ? Packs->FindItem(Hero->Bag[Slot.Index]) : nullptr;
	case 3:
		return Packs->FindItem(Slot.Name);
	default:
		return nullptr;
	}
}

// Rebuilds the hit boxes from nothing, and draws the dragged picture or the tooltip last so that
// it lies on top of the cells.
void ARpgHUD::DrawInventory(ARpgPlayerCharacter* Hero, float W, float H)
{
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (!Packs || !Hero)
	{
		return;
	}
	// Centres the 880 by 560 window: a 1920 by 1080 canvas gives Left 520 and Top 260. On a canvas
	// 800 wide the sum is -40, so the minimum of 10 keeps the left edge in view and the right side
	// runs off.
	const float Left = FMath::Max(W * 0.5f - 440.0f, 10.0f);
	const float Top = FMath::Max(H * 0.5f - 280.0f, 10.0f);
	InventoryHitBoxes.Reset();
	DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.85f), Left, Top, 880.0f, 560.0f);
	DrawHudText("Inventory   (I to close)", Left + 16.0f, Top + 12.0f, Highlight, 1.1f);
	DrawHudText(FString::Printf("Gold: %d", Hero->Gold), Left + 740.0f, Top + 14.0f, Gold, 0.9f);

	const auto DrawGearColumn = [&](const TArray<FName>& Slots, float X) {
		for (int32 i = 0; i < Slots.Num(); ++i)
		{
			const FInventoryHitBox Box = MakeBox(X, Top + 60.0f + CellStep * i, MakeSlot(1, Slots[i], -1));
			// The box must be added before its cell is drawn, because DrawInventoryCell asks
			// HitTestInventory whether the mouse is over it; added later, the cell would not light
			// up.
			InventoryHitBoxes.Add(Box);
			DrawInventoryCell(Box, Hero->GetEquippedItem(Slots[i]), Spaced(Slots[i]), 1, true);
		}
	};
	DrawGearColumn(ArmourSlots(), Left + 20.0f);
	DrawGearColumn(WeaponAndJewellerySlots(), Left + 340.0f);

	const FRpgClassDef* Class = Hero->GetClassDef();
	const UTexture2D* Portrait = Class ? GetPicture(FString::Printf("classes/%s_front.png", *Class->Id.ToString())) : nullptr;
	if (Portrait && Portrait->GetSizeX() > 0 && Portrait->GetSizeY() > 0)
	{
		const float Aspect = static_cast<float>(Portrait->GetSizeX()) / static_cast<float>(Portrait->GetSizeY());
		// Fits the picture into 224 by 352 pixels without stretching it, its foot at Top + 412. A
		// 512 by 1024 picture has aspect 0.5: 224 / 0.5 = 448 is cut to 352, the width becomes
		// 176, and centring shifts it right by 24.
		const float PH = FMath::Min(224.0f / Aspect, 352.0f);
		const float PW = Aspect * PH;
		DrawTexture(const_cast<UTexture2D*>(Portrait), Left + 100.0f + (224.0f - PW) * 0.5f, Top + 412.0f - PH, PW, PH, 0.0f, 0.0f, 1.0f, 1.0f, White, BLEND_Translucent);
	}
	else
	{
		DrawRect(FLinearColor(0.2f, 0.2f, 0.22f, 0.9f), Left + 100.0f + 224.0f * 0.3f, Top + 80.0f, 224.0f * 0.4f, 332.0f);
	}

	const URpgCombatComponent* C = Hero->Combat;
	DrawHudText(FString::Printf("%s, level %d", *Hero->GetDisplayName(), C ? C->Level : 0), Left + 20.0f, Top + 428.0f, White, 0.9f);
	if (C)
	{
		const FString StatName = Class ? Spaced(Class->PrimaryStat) : FString("Main stat");
		DrawHudText(FString::Printf("Health %.0f   Armor %.0f   Weapon damage %.0f   %s %.0f", C->MaxHealth, C->Armor, C->WeaponDamage, *StatName, C->PrimaryStat), Left + 20.0f, Top + 452.0f, Grey, 0.75f);
	}

	DrawHudText(FString::Printf("Bag (%d / %d)", Hero->Bag.Num(), ARpgPlayerCharacter::MaxBagItems), Left + 450.0f, Top + 40.0f, Highlight, 0.85f);
	// Empty places get a cell and a box too. With five to a row, index 7 falls in column 2 of row
	// 1, at Left + 594 and Top + 132. Four rows end at Top + 340, just above the potion heading,
	// so there is room for 20.
	for (int32 i = 0; i < ARpgPlayerCharacter::MaxBagItems; ++i)
	{
		const FInventoryHitBox Box = MakeBox(Left + 450.0f + CellStep * (i % 5), Top + 60.0f + CellStep * (i / 5), MakeSlot(2, NAME_None, i));
		InventoryHitBoxes.Add(Box);
		const FRpgItemDef* Item = Hero->Bag.IsValidIndex(i) ? Packs->FindItem(Hero->Bag[i]) : nullptr;
		DrawInventoryCell(Box, Item, FString(), 1, !Item || Hero->GetWearProblem(*Item).IsEmpty());
	}

	DrawHudText("Potions (click or Q to drink)", Left + 450.0f, Top + 356.0f, Highlight, 0.85f);
	int32 Shown = 0;
	// Used-up and unknown potions leave no gap, since Shown counts drawn cells only. It stops at
	// four because the fifth column, at Left + 738, holds the Trash.
	for (const TPair<FName, int32>& Potion : Hero->Consumables)
	{
		const FRpgItemDef* Item = Potion.Value > 0 ? Packs->FindItem(Potion.Key) : nullptr;
		if (!Item)
		{
			continue;
		}
		const FInventoryHitBox Box = MakeBox(Left + 450.0f + CellStep * Shown, Top + 378.0f, MakeSlot(3, Potion.Key, -1));
		InventoryHitBoxes.Add(Box);
		DrawInventoryCell(Box, Item, FString(), Potion.Value, true);
		if (++Shown == 4)
		{
			break;
		}
	}

	const FInventoryHitBox Trash = MakeBox(Left + 738.0f, Top + 378.0f, MakeSlot(4, NAME_None, -1));
	InventoryHitBoxes.Add(Trash);
	DrawInventoryCell(Trash, nullptr, "Trash (drag here)", 1, true);

	DrawHudText("Click: wear / take off / drink.   Drag: move between the bag and your gear, or to the Trash to throw away.", Left + 16.0f, Top + 530.0f, Grey, 0.65f);

	// While an item is held there is no tooltip, even before the mouse has moved far enough for a
	// drag.
	if (const FRpgItemDef* Held = GetSlotItem(Hero, PressedSlot))
	{
		const FVector2D Mouse = GetMousePosition();
		if (FVector2D::DistSquared(Mouse, PressPosition) >= DragDistanceSquared)
		{
			// The copy under the mouse carries an empty slot, so it isn't faded like the cell it
			// came from. It adds no hit box, so the drop still finds the cell beneath.
			FInventoryHitBox Box = MakeBox(Mouse.X - CellSize * 0.5, Mouse.Y - CellSize * 0.5, FRpgInventorySlot());
			DrawInventoryCell(Box, Held, FString(), 1, true);
		}
		return;
	}
	DrawItemTooltip(Hero, HitTestInventory(), W, H);
}

void ARpgHUD::DrawInventoryCell(const FInventoryHitBox& Box, const FRpgItemDef* Item, const FString& Label, int32 Count, bool bEnabled)
{
	const float X = static_cast<float>(Box.Left);
	const float Y = static_cast<float>(Box.Top);
	const float W = static_cast<float>(Box.Right - Box.Left);
	const float H = static_cast<float>(Box.Bottom - Box.Top);
	const bool bHovered = HitTestInventory() == Box.Slot;
	const bool bTrash = Box.Slot.Kind == 4;

	DrawRect(bTrash ? FLinearColor(0.35f, 0.05f, 0.05f, 0.9f) : FLinearColor(0.12f, 0.12f, 0.14f, 0.95f), X, Y, W, H);
	// An item's rarity colour wins over the white hover border, so a filled cell shows hovering by
	// its thicker edge alone.
	const FLinearColor Border = Item ? RarityColor(Item->Rarity) : (bHovered ? White : FLinearColor(0.3f, 0.3f, 0.3f, 1.0f));
	const float T = bHovered ? 3.0f : 2.0f;
	DrawRect(Border, X, Y, W, T);
	DrawRect(Border, X, Y + H - T, W, T);
	DrawRect(Border, X, Y, T, H);
	DrawRect(Border, X + W - T, Y, T, H);

	if (!Item)
	{
		const TArray<FString> Lines = WrapText(Label, W - 8.0f, 0.55f);
		const float N = static_cast<float>(Lines.Num());
		for (int32 k = 0; k < Lines.Num(); ++k)
		{
			// Centres the label at 14 pixels a line: two lines in a 64-pixel cell start at Y + 18
			// and Y + 32.
			DrawHudText(Lines[k], X + 5.0f, Y + H * 0.5f - 7.0f * N + 14.0f * k, bTrash ? FLinearColor(1.0f, 0.6f, 0.6f, 1.0f) : Grey, 0.55f);
		}
		return;
	}
	const bool bDragged = Box.Slot == PressedSlot;
	if (UTexture2D* Picture = GetPicture(FString::Printf("items/%s.png", *Item->Id.ToString())))
	{
		DrawTexture(Picture, X + 4.0f, Y + 4.0f, W - 8.0f, H - 8.0f, 0.0f, 0.0f, 1.0f, 1.0f, bDragged ? FLinearColor(1.0f, 1.0f, 1.0f, 0.3f) : White, BLEND_Translucent);
	}
	else
	{
		const TArray<FString> Lines = WrapText(Item->Name, W - 8.0f, 0.55f);
		for (int32 k = 0; k < FMath::Min(Lines.Num(), 4); ++k)
		{
			DrawHudText(Lines[k], X + 5.0f, Y + 5.0f + 14.0f * k, bDragged ? Grey : White, 0.55f);
		}
	}
	if (!bEnabled)
	{
		DrawRect(FLinearColor(0.6f, 0.0f, 0.0f, 0.35f), X + T, Y + T, W - 2.0f * T, H - 2.0f * T);
	}
	if (Count >= 2)
	{
		DrawHudText(FString::Printf("x%d", Count), X + W - 26.0f, Y + H - 20.0f, White, 0.7f);
	}
}

// Gathers all lines first, because the backing needs the total height before text can be drawn
// over it.
void ARpgHUD::DrawItemTooltip(const ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot, float W, float H)
{
	const FRpgItemDef* Item = GetSlotItem(Hero, Slot);
	if (!Item)
	{
		return;
	}
	TArray<FTooltipLine> Lines;
	Lines.Add({Item->Name, RarityColor(Item->Rarity), 0.85f});
	Lines.Add({FString::Printf("%s %s, level %d", *Item->Rarity.ToString(), *Spaced(Item->Slot), Item->RequiredLevel), Grey, 0.65f});
	if (const FString Stats = DescribeItemStats(Item->Stats); !Stats.IsEmpty())
	{
		Lines.Add({Stats, White, 0.7f});
	}
	for (const FString& Line : WrapText(Item->Description, 300.0f, 0.65f))
	{
		Lines.Add({Line, FLinearColor(0.85f, 0.85f, 0.8f, 1.0f), 0.65f});
	}
	if (Slot.Kind == 2)
	{
		const FString Problem = Hero->GetWearProblem(*Item);
		if (!Problem.IsEmpty())
		{
			Lines.Add({Problem, HealthRed, 0.7f});
		}
		if (const FRpgItemDef* Worn = Hero->GetEquippedItem(Item->Slot))
		{
			Lines.Add({FString::Printf("Worn now: %s", *Worn->Name), Grey, 0.65f});
			if (const FString WornStats = DescribeItemStats(Worn->Stats); !WornStats.IsEmpty())
			{
				Lines.Add({WornStats, Grey, 0.65f});
			}
		}
		Lines.Add({Problem.IsEmpty() ? FString("Click to wear") : FString("Drag to the Trash to throw away"), Highlight, 0.65f});
	}
	else if (Slot.Kind == 1)
	{
		Lines.Add({"Click to take off", Highlight, 0.65f});
	}
	else if (Slot.Kind == 3)
	{
		Lines.Add({"Click to drink", Highlight, 0.65f});
	}

	// Eight pixels of padding above and below. A name (0.85) and a kind line (0.65) alone give 16
	// + 22.1 + 16.9 = 55.
	float Height = 16.0f;
	for (const FTooltipLine& Line : Lines)
	{
		Height += 26.0f * Line.Scale;
	}
	const FVector2D Mouse = GetMousePosition();
	// Sits 18 pixels off the mouse, but is pushed back to keep 8 pixels free at the right and
	// bottom edges of the canvas.
	const float X = FMath::Min(static_cast<float>(Mouse.X) + 18.0f, W - 328.0f);
	float Y = FMath::Min(H - Height - 8.0f, static_cast<float>(Mouse.Y) + 18.0f);
	DrawRect(FLinearColor(0.05f, 0.05f, 0.07f, 0.95f), X, Y, 320.0f, Height);
	Y += 8.0f;
	for (const FTooltipLine& Line : Lines)
	{
		DrawHudText(Line.Text, X + 10.0f, Y, Line.Color, Line.Scale);
		Y += 26.0f * Line.Scale;
	}
}

void ARpgHUD::OnInventoryPressed()
{
	const FRpgInventorySlot Slot = HitTestInventory();
	// A press on an empty cell or the Trash is stored as an empty slot, so the release that
	// follows does nothing.
	PressedSlot = GetSlotItem(Cast<ARpgPlayerCharacter>(GetOwningPawn()), Slot) ? Slot : FRpgInventorySlot();
	PressPosition = GetMousePosition();
}

void ARpgHUD::OnInventoryReleased()
{
	const FRpgInventorySlot Source = PressedSlot;
	// Cleared before any early return, so no path leaves an item stuck to the mouse.
	PressedSlot = FRpgInventorySlot();
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetOwningPawn());
	if (!Hero || Source.Kind == 0)
	{
		return;
	}
	const FRpgInventorySlot Target = HitTestInventory();
	// Moving 3 and 4 pixels gives 25, still a click; 4 and 5 gives 41, a drag. A click counts only
	// if the mouse is still over the pressed slot.
	if (FVector2D::DistSquared(GetMousePosition(), PressPosition) >= DragDistanceSquared)
	{
		HandleInventoryDrop(Hero, Source, Target);
	}
	else if (Target == Source)
	{
		ClickInventorySlot(Hero, Source);
	}
}

void ARpgHUD::OnInventorySecondaryClick()
{
	if (ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetOwningPawn()))
	{
		ClickInventorySlot(Hero, HitTestInventory());
	}
}

// Shared by the left-button release and the secondary click. The Trash and empty space fall to the
// default and do nothing.
void ARpgHUD::ClickInventorySlot(ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot)
{
	if (!Hero)
	{
		return;
	}
	switch (Slot.Kind)
	{
	case 1:
		ShowOwnerMessage(this, Hero->Unequip(Slot.Name));
		break;
	case 2:
		ShowOwnerMessage(this, Hero->EquipFromBag(Slot.Index));
		break;
	case 3:
		Hero->UseConsumable(Slot.Name);
		break;
	default:
		break;
	}
}

void ARpgHUD::HandleInventoryDrop(ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Source, const FRpgInventorySlot& Target)
{
	if (!Hero)
	{
		return;
	}
	if (Target.Kind == 4)
	{
		if (URpgSound* Sound = URpgSound::Get(this))
		{
			Sound->PlaySoundById(FName("click"), TOptional<FVector>(), "sfx");
		}
		switch (Source.Kind)
		{
		case 1:
			ShowOwnerMessage(this, Hero->ThrowAwayEquipped(Source.Name));
			break;
		case 2:
			ShowOwnerMessage(this, Hero->ThrowAwayBagItem(Source.Index));
			break;
		case 3:
			ShowOwnerMessage(this, Hero->ThrowAwayPotions(Source.Name));
			break;
		default:
			break;
		}
		return;
	}
	if (Source.Kind == 2 && Target.Kind == 1)
	{
		const FRpgItemDef* Item = GetSlotItem(Hero, Source);
		// EquipFromBag is told only the bag index, not where the drop landed, so a drop on the
		// wrong gear slot has to be turned away here.
		if (Item && Item->Slot != Target.Name)
		{
			if (ARpgPlayerController* PC = Cast<ARpgPlayerController>(GetOwningPlayerController()))
			{
				PC->AddMessage(FString::Printf("%s goes in the %s slot.", *Item->Name, *Spaced(Item->Slot)));
			}
			return;
		}
		ShowOwnerMessage(this, Hero->EquipFromBag(Source.Index));
		return;
	}
	// The bag cell it was dropped on isn't passed on, so the drop doesn't choose the place in the
	// bag. Other pairs, such as bag to bag, change nothing.
	if (Source.Kind == 1 && Target.Kind == 2)
	{
		ShowOwnerMessage(this, Hero->Unequip(Source.Name));
	}
}

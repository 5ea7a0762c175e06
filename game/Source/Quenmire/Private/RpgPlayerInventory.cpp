/*
 * Manages what the hero wears, carries and drinks, held in Equipment, Bag and Consumables as item
 * ids that are looked up in the packs when needed. Loot enters through ReceiveLoot, which lets
 * OfferItem wear or count it before trying the bag. When a player changes the inventory on a
 * machine without authority, the method forwards the request through a server call and returns an
 * empty text; the server then runs the same method and reports the result with TellPlayer. Changes
 * to Equipment are followed by RecomputeStats so that the hero's values match what is worn.
 */
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgSound.h"
#include "RpgVocabulary.h"

#include <limits>

// Writes a signed whole number, so 12 becomes "+12 armor" and -3 becomes "-3 armor". Zero adds no
// line, which keeps unused stats out of the description.
void AppendStatLine(TArray<FString>& Lines, float Value, const char* Name)
{
	if (Value != 0.0f)
	{
		Lines.Add(FString::Printf("%+.0f %s", Value, Name));
	}
}

FString DescribeItemStats(const FRpgItemStats& Stats)
{
	TArray<FString> Lines;
	AppendStatLine(Lines, Stats.WeaponDamage, "damage");
	AppendStatLine(Lines, Stats.Armor, "armor");
	AppendStatLine(Lines, Stats.Health, "health");
	AppendStatLine(Lines, Stats.Resource, "resource");
	AppendStatLine(Lines, Stats.Strength, "strength");
	AppendStatLine(Lines, Stats.Dexterity, "dexterity");
	AppendStatLine(Lines, Stats.Intelligence, "intelligence");
	return FString::Join(Lines, ", ");
}

const FRpgItemDef* ARpgPlayerCharacter::FindPackItem(FName ItemId) const
{
	const URpgPackSubsystem* Packs = GetPacks();
	return Packs ? Packs->FindItem(ItemId) : nullptr;
}

// An empty text means the item can be worn; otherwise it is the reason to show. The first failed
// check wins, and a hero exactly at the required level passes. Weapon types matter only for the
// main hand.
FString ARpgPlayerCharacter::GetWearProblem(const FRpgItemDef& Item) const
{
	const FRpgClassDef* Class = GetClassDef();
	if (!Class)
	{
		return "No class chosen";
	}
	if (Item.Slot == RpgVocabulary::Consumable)
	{
		return "Drink it instead (click it)";
	}
	if (Combat->Level < Item.RequiredLevel)
	{
		return FString::Printf("Needs level %d", Item.RequiredLevel);
	}
	if (Item.Slot == RpgVocabulary::MainHand && !Class->WeaponTypes.Contains(Item.WeaponType))
	{
		return FString::Printf("A %s can't use a %s", *Class->Name, *Item.WeaponType.ToString().Replace("_", " "));
	}
	return FString();
}

// Null means either that nothing is worn in the slot or that the worn id is no longer found in the
// packs.
const FRpgItemDef* ARpgPlayerCharacter::GetEquippedItem(FName Slot) const
{
	const FName* Worn = Equipment.Find(Slot);
	return Worn ? FindPackItem(*Worn) : nullptr;
}

// Weighs an item for automatic equipping. With 10 armor, 20 health, 5 weapon damage and 4 of the
// class's primary stat, the score is 10 + 4 + 15 + 8 = 37.
float ARpgPlayerCharacter::ItemScore(const FRpgItemDef& Item) const
{
	const FRpgClassDef* Class = GetClassDef();
	const FRpgItemStats& S = Item.Stats;
	float Score = S.Armor;
	Score += 0.2f * S.Health;
	Score += 3.0f * S.WeaponDamage;
	Score += 2.0f * ItemStatFor(S, Class ? Class->PrimaryStat : FName());
	return Score;
}

// An empty result means the item was not taken, and ReceiveLoot relies on that to try the bag
// next.
FString ARpgPlayerCharacter::OfferItem(const FRpgItemDef& Item)
{
	if (!GetClassDef())
	{
		return FString();
	}
	if (Item.Slot == RpgVocabulary::Consumable)
	{
		Consumables.FindOrAdd(Item.Id) += 1;
		return FString::Printf("Picked up %s.", *Item.Name);
	}
	if (!GetWearProblem(Item).IsEmpty())
	{
		return FString();
	}
	const FRpgItemDef* Worn = GetEquippedItem(Item.Slot);
	// A tie keeps the worn item, so finding an equal one changes nothing.
	if (Worn && ItemScore(*Worn) >= ItemScore(Item))
	{
		return FString();
	}
	// With a full bag the old item is lost; a worn id that is gone from the pack is simply replaced.
	if (Worn && Bag.Num() < MaxBagItems)
	{
		Bag.Add(Worn->Id);
	}
	Equipment.Add(Item.Slot, Item.Id);
	RecomputeStats(false);
	return FString::Printf("Equipped %s (%s).", *Item.Name, *Item.Rarity.ToString());
}

FString ARpgPlayerCharacter::ReceiveLoot(const FRpgItemDef& Item)
{
	PlaySoundForPlayer(this, FName("loot"));
	FString Text = OfferItem(Item);
	if (!Text.IsEmpty())
	{
		return Text;
	}
	if (Bag.Num() < MaxBagItems)
	{
		Bag.Add(Item.Id);
		return FString::Printf("Found %s (in your bag, press I).", *Item.Name);
	}
	return FString::Printf("Found %s, but your bag is full.", *Item.Name);
}

FString ARpgPlayerCharacter::EquipFromBag(int32 Index)
{
	if (!HasAuthority())
	{
		ServerInventory(0, Index, FName());
		return FString();
	}
	const FRpgItemDef* Item = Bag.IsValidIndex(Index) ? FindPackItem(Bag[Index]) : nullptr;
	if (!Item)
	{
		return FString();
	}
	if (const FString Problem = GetWearProblem(*Item); !Problem.IsEmpty())
	{
		return FString::Printf("You can't wear %s: %s.", *Item->Name, *Problem);
	}
	// Swapping in place needs no free space, so this works with a full bag. Only when the slot was
	// empty is the entry removed, which moves later bag items down by one index.
	if (const FName* Worn = Equipment.Find(Item->Slot))
	{
		Bag[Index] = *Worn;
	}
	else
	{
		Bag.RemoveAt(Index);
	}
	Equipment.Add(Item->Slot, Item->Id);
	RecomputeStats(false);
	PlaySoundForPlayer(this, FName("loot"));
	return FString::Printf("Equipped %s.", *Item->Name);
}

FString ARpgPlayerCharacter::Unequip(FName Slot)
{
	if (!HasAuthority())
	{
		// The numbers sent here must match the cases in ServerInventory_Implementation. Index is
		// -1 because this action goes by slot name.
		ServerInventory(1, -1, Slot);
		return FString();
	}
	const FRpgItemDef* Item = GetEquippedItem(Slot);
	if (!Item)
	{
		return FString();
	}
	// The main hand can be swapped through EquipFromBag but not emptied here.
	if (Slot == RpgVocabulary::MainHand)
	{
		return "You need a weapon in your main hand. Wear another one instead.";
	}
	if (Bag.Num() >= MaxBagItems)
	{
		return FString::Printf("Your bag is full, so %s stays on.", *Item->Name);
	}
	Bag.Add(Item->Id);
	Equipment.Remove(Slot);
	RecomputeStats(false);
	return FString::Printf("Took off %s.", *Item->Name);
}

FString ARpgPlayerCharacter::ThrowAwayBagItem(int32 Index)
{
	if (!HasAuthority())
	{
		ServerInventory(2, Index, FName());
		return FString();
	}
	if (!Bag.IsValidIndex(Index))
	{
		return FString();
	}
	// The id has to be looked up before its entry is removed. An item the packs don't know can
	// still be thrown away.
	const FRpgItemDef* Item = FindPackItem(Bag[Index]);
	Bag.RemoveAt(Index);
	return FString::Printf("Threw away %s.", Item ? *Item->Name : "an unknown item");
}

FString ARpgPlayerCharacter::ThrowAwayEquipped(FName Slot)
{
	if (!HasAuthority())
	{
		ServerInventory(3, -1, Slot);
		return FString();
	}
	const FRpgItemDef* Item = GetEquippedItem(Slot);
	if (!Item)
	{
		return FString();
	}
	if (Slot == RpgVocabulary::MainHand)
	{
		return "You need a weapon in your main hand. Wear another one first.";
	}
	const FString Name = Item->Name;
	Equipment.Remove(Slot);
	RecomputeStats(false);
	return FString::Printf("Threw away %s.", *Name);
}

FString ARpgPlayerCharacter::ThrowAwayPotions(FName ItemId)
{
	if (!HasAuthority())
	{
		ServerInventory(4, -1, ItemId);
		return FString();
	}
	const int32* Count = Consumables.Find(ItemId);
	if (!Count || *Count <= 0)
	{
		return FString();
	}
	// Count points into the map, so the number is copied before the entry is removed.
	const int32 Thrown = *Count;
	Consumables.Remove(ItemId);
	const FRpgItemDef* Item = FindPackItem(ItemId);
	return FString::Printf("Threw away %d %s.", Thrown, Item ? *Item->Name : "potions");
}

// Drinks at most one item: the first in the map that matches, has any left and whose ability
// starts. With no id given, one that can't start, for instance, is passed over for the next.
void ARpgPlayerCharacter::UseConsumable(FName ItemId)
{
	if (!HasAuthority())
	{
		ServerUseConsumable(ItemId);
		return;
	}
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Packs)
	{
		return;
	}
	for (TPair<FName, int32>& Entry : Consumables)
	{
		if ((!ItemId.IsNone() && Entry.Key != ItemId) || Entry.Value <= 0)
		{
			continue;
		}
		const FRpgItemDef* Item = Packs->FindItem(Entry.Key);
		const FRpgAbilityDef* Ability = Item ? Packs->FindAbility(Item->OnUseAbility) : nullptr;
		if (!Ability)
		{
			continue;
		}
		// Taken before the ability starts, so the message also counts any health the ability
		// itself changes.
		const float HealthBefore = Combat->Health;
		if (!Combat->StartAbility(*Ability))
		{
			continue;
		}
		// Paid only once the ability has started. A stack that reaches 0 stays in the map, and the
		// check above skips it.
		Entry.Value -= 1;
		if (!Combat->bDead)
		{
			// Fills health to the maximum: at 30 of 100 this is min(130, 100) = 100, reported as
			// +70 if the ability itself changed nothing.
			Combat->Health = FMath::Min(Combat->Health + Combat->MaxHealth, Combat->MaxHealth);
		}
		PlaySoundForPlayer(this, FName("potion"));
		TellPlayer(FString::Printf("You drink %s: +%.0f health.", *Item->Name, Combat->Health - HealthBefore));
		return;
	}
}

int32 ARpgPlayerCharacter::GetConsumableCount() const
{
	// Summed in 64 bits so large stacks can't overflow: two of 2,000,000,000 are reported as
	// 2,147,483,647.
	int64 Sum = 0;
	for (const TPair<FName, int32>& Entry : Consumables)
	{
		Sum += Entry.Value;
	}
	return static_cast<int32>(FMath::Clamp<int64>(Sum, 0, std::numeric_limits<int32>::max()));
}

float ARpgPlayerCharacter::GetConsumableCooldown() const
{
	// Finds the shortest wait among the items still in stock, so 8 and 3 seconds give 3. The
	// optional keeps "nothing found yet" apart from a real 0; both end up as 0 in the result.
	TOptional<float> Smallest;
	for (const TPair<FName, int32>& Entry : Consumables)
	{
		const FRpgItemDef* Item = Entry.Value > 0 ? FindPackItem(Entry.Key) : nullptr;
		if (Item)
		{
			const float Left = Combat->GetCooldownRemaining(Item->OnUseAbility, false);
			Smallest = Smallest.IsSet() ? FMath::Min(Smallest.GetValue(), Left) : Left;
		}
	}
	return Smallest.IsSet() && Smallest.GetValue() > 0.0f ? Smallest.GetValue() : 0.0f;
}

void ARpgPlayerCharacter::ServerInventory(uint8 Action, int32 Index, FName Name)
{
	BM_REMOTE_CALL(Server, Reliable, ServerInventory, Action, Index, Name);
}

// Calls the same methods again, this time with authority, so they act instead of forwarding and
// check the index, slot or id against the server's own state. Unknown action numbers change
// nothing and are noted as refused.
void ARpgPlayerCharacter::ServerInventory_Implementation(uint8 Action, int32 Index, FName Name)
{
	switch (Action)
	{
	case 0:
		TellPlayer(EquipFromBag(Index));
		break;
	case 1:
		TellPlayer(Unequip(Name));
		break;
	case 2:
		TellPlayer(ThrowAwayBagItem(Index));
		break;
	case 3:
		TellPlayer(ThrowAwayEquipped(Name));
		break;
	case 4:
		TellPlayer(ThrowAwayPotions(Name));
		break;
	default:
		NoteRefusedCall(FString::Printf("inventory action %d", Action));
		break;
	}
}

void ARpgPlayerCharacter::ServerUseConsumable(FName ItemId)
{
	BM_REMOTE_CALL(Server, Reliable, ServerUseConsumable, ItemId);
}

void ARpgPlayerCharacter::ServerUseConsumable_Implementation(FName ItemId)
{
	// With authority, this second pass gets beyond the forwarding branch and does the drinking.
	UseConsumable(ItemId);
}

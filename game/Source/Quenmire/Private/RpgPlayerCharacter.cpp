/*
 * Runs the player's hero on server and client: class and level progress, stats built from gear,
 * ability use, talking, respawn and footsteps. Requests made on a client go through a Server call
 * whose _Implementation runs the same logic on the server, which decides with its own state.
 * Equipment and Consumables reach the owning client as the arrays NetEquipment and NetConsumables,
 * refilled from Tick and unpacked by OnRep_Inventory. Combat stats are derived values, so code
 * that changes class, level or gear has to call RecomputeStats afterwards, and that works once the
 * pack is loaded and ClassIndex is valid.
 */
#include "RpgPlayerCharacter.h"

#include "Camera/CameraComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/SpringArmComponent.h"
#include "HAL/FileManager.h"
#include "Kismet/GameplayStatics.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgGameMode.h"
#include "RpgPackSubsystem.h"
#include "RpgNpcCharacter.h"
#include "RpgPlayerController.h"
#include "RpgQuestComponent.h"
#include "RpgSound.h"
#include "RpgVocabulary.h"

#include <cmath>
#include <limits>

// An unknown name gives 0 rather than an error, so a class whose PrimaryStat is none of these
// three gets nothing from base stats or growth.
float StatFor(const FRpgStatBlock& Block, FName StatName)
{
	if (StatName == FName("strength"))
	{
		return Block.Strength;
	}
	if (StatName == FName("dexterity"))
	{
		return Block.Dexterity;
	}
	return StatName == FName("intelligence") ? Block.Intelligence : 0.0f;
}

// Has to accept the same names as StatFor; a stat known to one and not the other would count from
// levels but not from gear, or the reverse.
float ItemStatFor(const FRpgItemStats& Stats, FName StatName)
{
	if (StatName == FName("strength"))
	{
		return Stats.Strength;
	}
	if (StatName == FName("dexterity"))
	{
		return Stats.Dexterity;
	}
	return StatName == FName("intelligence") ? Stats.Intelligence : 0.0f;
}

ARpgPlayerCharacter::ARpgPlayerCharacter()
{
	Combat->Team = URpgCombatComponent::TeamHeroes;

	CameraBoom = CreateDefaultSubobject<USpringArmComponent>("CameraBoom");
	CameraBoom->SetupAttachment(GetCapsuleComponent());
	CameraBoom->TargetArmLength = 550.0f;
	CameraBoom->SocketOffset = FVector(0.0, 60.0, 120.0);
	CameraBoom->bUsePawnControlRotation = true;

	FollowCamera = CreateDefaultSubobject<UCameraComponent>("FollowCamera");
	FollowCamera->SetupAttachment(CameraBoom, USpringArmComponent::SocketName);
	// The boom already turns with the control rotation and the camera inherits that as its child.
	FollowCamera->bUsePawnControlRotation = false;

	Quests = CreateDefaultSubobject<URpgQuestComponent>("Quests");
}

ARpgNpcCharacter* ARpgPlayerCharacter::FindTalkTarget() const
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	const FVector From = GetRootComponent() ? GetActorLocation() : FVector::ZeroVector;
	ARpgNpcCharacter* Best = nullptr;
	// Starting at the range limit lets one variable be both the cut-off and the best distance so
	// far. With NPCs in range at 200, 150 and 180, the limit drops to 200, then 150, and the third
	// fails. An NPC exactly at the limit still counts, and height is ignored because the distance
	// is 2D.
	double BestDistance = URpgQuestComponent::TalkRange;
	for (TActorIterator<ARpgNpcCharacter> It(World); It; ++It)
	{
		const FVector To = It->GetRootComponent() ? It->GetActorLocation() : FVector::ZeroVector;
		const double Distance = FVector::Dist2D(From, To);
		if (Distance <= BestDistance)
		{
			Best = *It;
			BestDistance = Distance;
		}
	}
	return Best;
}

void ARpgPlayerCharacter::TalkToNearest()
{
	// The client sends no NPC with the request; the server searches again from its own positions,
	// so the two can't disagree about who was meant.
	if (!HasAuthority())
	{
		ServerTalk();
		return;
	}
	if (Combat->bDead)
	{
		return;
	}
	if (ARpgNpcCharacter* Npc = FindTalkTarget())
	{
		Quests->TalkTo(Npc);
	}
}

void ARpgPlayerCharacter::ServerTalk()
{
	BM_REMOTE_CALL(Server, Reliable, ServerTalk);
}

void ARpgPlayerCharacter::ServerTalk_Implementation()
{
	TalkToNearest();
}

// ClassIndex goes to all clients because they need it to show the right standee. The other
// properties registered here go to the owner alone, so code running for someone else's hero on a
// client can't rely on them.
void ARpgPlayerCharacter::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_WITH_NOTIFY(ARpgPlayerCharacter, ClassIndex, OnRep_ClassIndex);
	DOREPLIFETIME_CONDITION(ARpgPlayerCharacter, Xp, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(ARpgPlayerCharacter, Gold, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(ARpgPlayerCharacter, Bag, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION_WITH_NOTIFY(ARpgPlayerCharacter, NetEquipment, COND_OwnerOnly, OnRep_Inventory);
	DOREPLIFETIME_CONDITION_WITH_NOTIFY(ARpgPlayerCharacter, NetConsumables, COND_OwnerOnly, OnRep_Inventory);
}

URpgPackSubsystem* ARpgPlayerCharacter::GetPacks() const
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(this);
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}

// The result points into the pack's own array, so don't keep it across a pack reload. It is null
// until the pack is loaded and while ClassIndex is out of range, such as the -1 of a hero without
// a class.
const FRpgClassDef* ARpgPlayerCharacter::GetClassDef() const
{
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Packs || !Packs->bLoaded || !Packs->Pack.Classes.IsValidIndex(ClassIndex))
	{
		return nullptr;
	}
	return &Packs->Pack.Classes[ClassIndex];
}

FString ARpgPlayerCharacter::GetDisplayName() const
{
	const FRpgClassDef* Class = GetClassDef();
	return Class ? Class->Name : FString("Adventurer");
}

// Restarts the hero at level 1 with no experience, gold or bag, then hands out a starter weapon
// and two potions. A bad index or unloaded pack returns before anything is wiped. There is no
// authority check here; ChooseNextClass and BeginPlay make it before calling.
void ARpgPlayerCharacter::ChangeClass(int32 Index)
{
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Packs || !Packs->bLoaded || !Packs->Pack.Classes.IsValidIndex(Index))
	{
		return;
	}
	const FRpgClassDef& Class = Packs->Pack.Classes[Index];
	ClassIndex = Index;
	Xp = 0;
	Gold = 0;
	Equipment.Empty();
	Consumables.Empty();
	Bag.Empty();
	Combat->Level = 1;
	SetStandee("classes", Class.Id);

	const FRpgItemDef* Weapon = nullptr;
	const FRpgItemDef* Potion = nullptr;
	for (const FRpgItemDef& Item : Packs->Pack.Items)
	{
		// Finds the usable main-hand weapon with the lowest required level. The strict comparison
		// keeps the earlier item on a tie: required levels 3, 1, 1 pick the second item.
		if (Item.Slot == RpgVocabulary::MainHand && Class.WeaponTypes.Contains(Item.WeaponType) && (!Weapon || Item.RequiredLevel < Weapon->RequiredLevel))
		{
			Weapon = &Item;
		}
		if (!Potion && Item.Slot == RpgVocabulary::Consumable)
		{
			Potion = &Item;
		}
	}
	if (Weapon)
	{
		Equipment.Add(RpgVocabulary::MainHand, Weapon->Id);
	}
	if (Potion)
	{
		Consumables.Add(Potion->Id, 2);
	}
	Combat->Revive();
	// Comes last because it reads the ClassIndex, level and Equipment set above.
	RecomputeStats(true);
	UE_LOG(LogQuenmire, Log, "Player is now a %s", *Class.Name);
}

void ARpgPlayerCharacter::ChooseNextClass()
{
	if (!HasAuthority())
	{
		ServerChooseNextClass();
		return;
	}
	const URpgPackSubsystem* Packs = GetPacks();
	const int32 Count = Packs && Packs->bLoaded ? Packs->Pack.Classes.Num() : 0;
	if (Count < 1)
	{
		return;
	}
	// The inner remainder wraps past the end, and adding Count keeps a negative index in range,
	// since C++ remainders keep the sign. With four classes, index 3 gives 0 and -1 gives 0, while
	// -3 gives -2, then 2.
	ChangeClass(((ClassIndex + 1) % Count + Count) % Count);
	TellPlayer(FString::Printf("You are now a %s.", *GetDisplayName()));
}

// Turns experience into levels and carries the remainder over. At level 1 with 80 points and costs
// of 100 and 150, a gain of 200 makes 280, pays both costs and ends at level 3 with 30.
void ARpgPlayerCharacter::AddXp(int32 Amount)
{
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Packs || Combat->Level >= Packs->Pack.Manifest.LevelCap)
	{
		return;
	}
	const FRpgPack& Pack = Packs->Pack;
	// Experience comes from pack numbers: it saturates rather than wrapping round.
	const int64 Sum = static_cast<int64>(Xp) + Amount;
	// The sum has to be 64-bit, or it would overflow before the clamp saw it: 2,147,483,000 plus
	// 1,000 is held at 2,147,483,647.
	Xp = static_cast<int32>(FMath::Clamp<int64>(Sum, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
	const int32 StartLevel = Combat->Level;
	while (Combat->Level < Pack.Manifest.LevelCap)
	{
		const int32 i = Combat->Level - 1;
		// XpToNext[0] is the cost of leaving level 1, hence the offset. A missing entry or a cost
		// below 1 ends the climb; a cost of zero would otherwise hand out levels for nothing.
		if (i < 0 || i >= Pack.XpToNext.Num() || Pack.XpToNext[i] < 1 || Xp < Pack.XpToNext[i])
		{
			break;
		}
		Xp -= Pack.XpToNext[i];
		Combat->Level += 1;
	}
	if (Combat->Level >= Pack.Manifest.LevelCap)
	{
		// Leftover points are dropped at the cap, and the early return above then keeps later
		// gains from piling up.
		Xp = 0;
	}
	// Several levels gained at once give one recompute, one sound and one message naming the final
	// level.
	if (Combat->Level > StartLevel)
	{
		RecomputeStats(true);
		PlaySoundForPlayer(this, FName("level_up"));
		TellPlayer(FString::Printf("Level up! You are now level %d.", Combat->Level));
	}
}

// Returns 0 when the table has no entry for this level, so test the result before dividing by it
// for a progress bar.
int32 ARpgPlayerCharacter::GetXpToNextLevel() const
{
	const URpgPackSubsystem* Packs = GetPacks();
	const int32 i = Combat->Level - 1;
	return Packs && Packs->Pack.XpToNext.IsValidIndex(i) ? Packs->Pack.XpToNext[i] : 0;
}

bool ARpgPlayerCharacter::IsAtLevelCap() const
{
	const URpgPackSubsystem* Packs = GetPacks();
	return !Packs || Combat->Level >= Packs->Pack.Manifest.LevelCap;
}

// Builds the stats from zero on each call, so repeated calls don't stack item bonuses. Base health
// 100 with growth 12 at level 5 and an item worth 30 gives 100 + 48 + 30 = 178. Without a class or
// pack the old stats stay as they are.
void ARpgPlayerCharacter::RecomputeStats(bool bRefill)
{
	const FRpgClassDef* Class = GetClassDef();
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Class || !Packs)
	{
		return;
	}
	const double L = static_cast<double>(Combat->Level - 1);
	const FRpgStatBlock& B = Class->BaseStats;
	const FRpgStatBlock& G = Class->GrowthPerLevel;
	float MaxHealth = static_cast<float>(B.Health + L * G.Health);
	float MaxResource = static_cast<float>(B.Resource + L * G.Resource);
	float Armor = static_cast<float>(B.Armor + L * G.Armor);
	float PrimaryStat = static_cast<float>(StatFor(B, Class->PrimaryStat) + L * StatFor(G, Class->PrimaryStat));
	float WeaponDamage = 0.0f;
	for (const TPair<FName, FName>& Worn : Equipment)
	{
		// An item id the pack doesn't know adds nothing and stays equipped.
		if (const FRpgItemDef* Item = Packs->FindItem(Worn.Value))
		{
			MaxHealth += Item->Stats.Health;
			MaxResource += Item->Stats.Resource;
			Armor += Item->Stats.Armor;
			WeaponDamage += Item->Stats.WeaponDamage;
			PrimaryStat += ItemStatFor(Item->Stats, Class->PrimaryStat);
		}
	}
	Combat->SetStats(Combat->Level, MaxHealth, MaxResource, Armor, PrimaryStat, WeaponDamage, bRefill);
}

TArray<FRpgHotbarSlot> ARpgPlayerCharacter::GetHotbar() const
{
	TArray<FRpgHotbarSlot> Bar;
	const FRpgClassDef* Class = GetClassDef();
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Class || !Packs)
	{
		return Bar;
	}
	TArray<FRpgClassAbility> Sorted = Class->Abilities;
	// A slot number is a position in this list and is sent over the network, so both ends must
	// sort alike. The stable sort keeps pack order among abilities with the same unlock level.
	Sorted.StableSort([](const FRpgClassAbility& A, const FRpgClassAbility& B) { return A.UnlockLevel < B.UnlockLevel; });
	for (const FRpgClassAbility& Entry : Sorted)
	{
		if (Bar.Num() >= MaxHotbarSlots)
		{
			break;
		}
		if (const FRpgAbilityDef* Ability = Packs->FindAbility(Entry.AbilityId))
		{
			// Locked abilities take a slot too, so the numbers don't shift when the hero gains a
			// level. An ability missing from the pack takes none.
			Bar.Add(FRpgHotbarSlot{Ability, Entry.UnlockLevel, Combat->Level >= Entry.UnlockLevel});
		}
	}
	return Bar;
}

// Works out facing and aim point where the player's controller is, then acts directly on the
// server or sends both along. A selected target overrides the camera's yaw.
void ARpgPlayerCharacter::UseAbilitySlot(int32 Slot)
{
	const AController* Controller = GetController();
	float Yaw = static_cast<float>(Controller ? Controller->GetControlRotation().Yaw : GetActorRotation().Yaw);
	TOptional<FVector> Target;
	if (const ARpgPlayerController* Player = Cast<ARpgPlayerController>(Controller))
	{
		if (const ARpgCombatCharacter* Aim = Player->GetTarget())
		{
			const USceneComponent* Root = Aim->GetRootComponent();
			Target = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
			const FVector Direction = Target.GetValue() - GetActorLocation();
			// Turns the ground direction into a yaw in degrees: (0, 100) gives 90 and (-100, 0)
			// gives 180.
			Yaw = static_cast<float>(FMath::RadiansToDegrees(std::atan2(Direction.Y, Direction.X)));
		}
	}
	if (HasAuthority())
	{
		UseAbilitySlotOnServer(Slot, Yaw, Target);
		return;
	}
	const TArray<FRpgHotbarSlot> Bar = GetHotbar();
	// Spares the network a press that can't succeed. The server repeats the checks with its own
	// level and combat state.
	if (!Bar.IsValidIndex(Slot) || !Bar[Slot].bUnlocked || !Combat->CanUseAbility(*Bar[Slot].Ability))
	{
		return;
	}
	// Turns the hero at once, so the player doesn't wait for the server's answer to see it.
	FaceYawLocally(Yaw);
	ServerUseAbilitySlot(Slot, Yaw, Target.IsSet(), Target.Get(FVector::ZeroVector));
}

void ARpgPlayerCharacter::UseAbilitySlotOnServer(int32 Slot, float Yaw, const TOptional<FVector>& Target)
{
	const TArray<FRpgHotbarSlot> Bar = GetHotbar();
	if (!Bar.IsValidIndex(Slot) || !Bar[Slot].bUnlocked)
	{
		return;
	}
	const FRpgAbilityDef& Ability = *Bar[Slot].Ability;
	// A press that can't be used leaves the hero's facing alone. The aim point is set before
	// StartAbility so that it belongs to this press.
	if (Combat->CanUseAbility(Ability))
	{
		SetActorRotation(FRotator(0.0, Yaw, 0.0), ETeleportType::TeleportPhysics);
	}
	Combat->SetAimPoint(Target);
	Combat->StartAbility(Ability);
}

void ARpgPlayerCharacter::FaceYawLocally(float Yaw)
{
	SetActorRotation(FRotator(0.0, Yaw, 0.0), ETeleportType::None);
}

void ARpgPlayerCharacter::ServerChooseNextClass()
{
	BM_REMOTE_CALL(Server, Reliable, ServerChooseNextClass);
}

void ARpgPlayerCharacter::ServerChooseNextClass_Implementation()
{
	ChooseNextClass();
}

void ARpgPlayerCharacter::ServerUseAbilitySlot(int32 Slot, float Yaw, bool bAtTarget, FVector Target)
{
	BM_REMOTE_CALL(Server, Unreliable, ServerUseAbilitySlot, Slot, Yaw, bAtTarget, Target);
}

void ARpgPlayerCharacter::ServerUseAbilitySlot_Implementation(int32 Slot, float Yaw, bool bAtTarget, FVector Target)
{
	// A non-finite yaw or target would spread into the hero's rotation and whatever is computed
	// from it. Target is checked only when the flag is set, as it is filler otherwise.
	if (!std::isfinite(Yaw) || (bAtTarget && Target.ContainsNaN()))
	{
		NoteRefusedCall("an ability aimed at a point that is not a number");
		return;
	}
	if (Slot < 0 || Slot >= MaxHotbarSlots)
	{
		NoteRefusedCall(FString::Printf("ability slot %d", Slot));
		return;
	}
	UseAbilitySlotOnServer(Slot, Yaw, bAtTarget ? TOptional<FVector>(Target) : TOptional<FVector>());
}

// Logs one refusal per hero, so a client that keeps sending bad calls can't fill the log.
void ARpgPlayerCharacter::NoteRefusedCall(const FString& What)
{
	if (!bRefusalLogged)
	{
		bRefusalLogged = true;
		UE_LOG(LogQuenmire, Warning, "Refused a request from the player of %s: %s (further refusals are not logged)", *GetName(), *What);
	}
}

void ARpgPlayerCharacter::TellPlayer(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return;
	}
	if (ARpgPlayerController* Player = Cast<ARpgPlayerController>(GetController()))
	{
		Player->ShowMessage(Text);
		return;
	}
	UE_LOG(LogQuenmire, Log, "%s", *Text);
}

// Skips the experience table, so it can raise a level for which XpToNext has no entry. Xp is
// cleared so that progress towards the old level doesn't count towards the next.
void ARpgPlayerCharacter::TestLevelUp()
{
	const URpgPackSubsystem* Packs = GetPacks();
	if (Packs && Combat->Level < Packs->Pack.Manifest.LevelCap)
	{
		Xp = 0;
		Combat->Level += 1;
		RecomputeStats(true);
		PlaySoundForPlayer(this, FName("level_up"));
		TellPlayer(FString::Printf("Test level up: you are now level %d.", Combat->Level));
		return;
	}
	TellPlayer(FString::Printf("Already at the level cap (%d).", Combat->Level));
}

void ARpgPlayerCharacter::TestStartOver()
{
	const FName PackId = LoadedPackId(this);
	ARpgPlayerController* Player = Cast<ARpgPlayerController>(GetController());
	// A remote player's save is on their own PC, so the server asks that client to delete it. The
	// other branch deletes the local file and accepts that it may not exist.
	if (Player && !Player->IsLocalController())
	{
		Player->ClientDeleteSave(PackId);
	}
	else if (const FString Path = SaveFilePath(this, PackId); !Path.IsEmpty() && !bRemoteSave)
	{
		IFileManager::Get().Delete(*Path, false, true, true);
	}
	Quests->ResetQuests();
	ChangeClass(0);
	ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr;
	if (!GameMode)
	{
		return;
	}
	// Speed left from running or falling would otherwise carry on at the start point.
	GetCharacterMovement()->StopMovementImmediately();
	SetActorLocation(GameMode->StartPoint(), false, nullptr, ETeleportType::TeleportPhysics);
	SnapToGround(this);
	Combat->Revive();
	RecomputeStats(true);
	TellPlayer("Test: save deleted. You are a new level 1 hero in the starting town.");
}

// Moves the hero before reviving it, so it comes back to life at the new place and not where it
// died.
void ARpgPlayerCharacter::RespawnAt(const FVector& Location)
{
	SetActorLocation(Location, false, nullptr, ETeleportType::TeleportPhysics);
	SnapToGround(this);
	Combat->Revive();
	RecomputeStats(true);
}

void ARpgPlayerCharacter::HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer)
{
	// The game mode exists on the server alone, so a client's call does nothing here.
	if (ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr)
	{
		GameMode->OnPlayerDied(this);
	}
}

void ARpgPlayerCharacter::BeginPlay()
{
	// The base binds HandleDeath, which runs this class's version: binding again here would start two
	// respawns for one death.
	Super::BeginPlay();
	SetBodyColor(FLinearColor(0.15f, 0.45f, 0.9f, 1.0f));
	if (HasAuthority())
	{
		SnapToGround(this);
		// -1 means no class has been set yet. A hero that already has one keeps its level and
		// items, which ChangeClass would wipe.
		if (ClassIndex == -1)
		{
			ChangeClass(0);
		}
		GetWorldTimerManager().SetTimer(AutosaveTimer, this, &ARpgPlayerCharacter::SaveHero, 30.0f, true, 30.0f);
	}
}

void ARpgPlayerCharacter::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	const UCharacterMovementComponent* Movement = GetCharacterMovement();
	const double SpeedSquared = Movement ? Movement->Velocity.SizeSquared2D() : 0.0;
	// 2500 is 50 units per second squared, which saves the square root for a hero standing still.
	// Airborne and dead heroes make no steps.
	if (Movement && Movement->IsMovingOnGround() && SpeedSquared > 2500.0 && !Combat->bDead)
	{
		StepDistanceLeft -= static_cast<float>(std::sqrt(SpeedSquared) * DeltaSeconds);
		// Written as a negation so that a NaN distance also resets the counter; with a plain <= 0
		// test it would silence the steps for good.
		if (!(StepDistanceLeft > 0.0f))
		{
			StepDistanceLeft = StepDistance;
			if (URpgSound* Sound = URpgSound::Get(this))
			{
				const UCapsuleComponent* Capsule = GetCapsuleComponent();
				// The actor's location is the capsule's centre, so half its height leads down to
				// the feet.
				const FVector Feet = GetActorLocation() - FVector(0.0, 0.0, Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0);
				Sound->PlaySoundById(FName("step"), TOptional<FVector>(Feet), "sfx");
			}
		}
	}
	if (HasAuthority() && GetNetMode() != NM_Standalone)
	{
		RebuildNetInventory();
	}
}

// Flattens the two maps into arrays that can replicate. Because Tick calls it, code that changes
// the maps needs no notice of its own. The arrays are replaced only when their contents differ.
void ARpgPlayerCharacter::RebuildNetInventory()
{
	TArray<FRpgNetItem> Worn;
	for (const TPair<FName, FName>& Entry : Equipment)
	{
		Worn.Add(FRpgNetItem{Entry.Key, Entry.Value, 1});
	}
	TArray<FRpgNetItem> Potions;
	for (const TPair<FName, int32>& Entry : Consumables)
	{
		// Potions have no slot, so the item id fills both fields; worn items use the slot as the
		// key.
		Potions.Add(FRpgNetItem{Entry.Key, Entry.Key, Entry.Value});
	}
	if (Worn != NetEquipment)
	{
		NetEquipment = std::move(Worn);
	}
	if (Potions != NetConsumables)
	{
		NetConsumables = std::move(Potions);
	}
}

void ARpgPlayerCharacter::OnRep_ClassIndex()
{
	if (const FRpgClassDef* Class = GetClassDef())
	{
		SetStandee("classes", Class->Id);
	}
}

// Refills both maps whichever array arrived. On a client they are mirrors of the server's, and a
// local edit is lost at the next update.
void ARpgPlayerCharacter::OnRep_Inventory()
{
	Equipment.Empty();
	for (const FRpgNetItem& Item : NetEquipment)
	{
		Equipment.Add(Item.Key, Item.ItemId);
	}
	Consumables.Empty();
	for (const FRpgNetItem& Item : NetConsumables)
	{
		Consumables.Add(Item.ItemId, Item.Count);
	}
}

#pragma once

#include "CoreMinimal.h"
#include "RpgCombatCharacter.h"
#include "RpgPackTypes.h"
#include "RpgTypes.h"
#include "Templates/Optional.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "TimerManager.h"

class FFileLock;

class ARpgNpcCharacter;
class UCameraComponent;
class URpgQuestComponent;
class USpringArmComponent;
class URpgPackSubsystem;

// One entry of the ability bar.
struct FRpgHotbarSlot
{
	// Inside the loaded pack: valid until the pack is replaced.
	const FRpgAbilityDef* Ability = nullptr;
	int32 UnlockLevel = 1;
	bool bUnlocked = false;
};

// The block's strength, dexterity or intelligence by name (case ignored); 0 for any other name.
float StatFor(const FRpgStatBlock& Block, FName StatName);
float ItemStatFor(const FRpgItemStats& Stats, FName StatName);
// The item's bonuses as "+5 damage, -2 dexterity"; empty for an item without any.
FString DescribeItemStats(const FRpgItemStats& Stats);
// Adds "%+.0f Name" to Lines when Value is not 0.
void AppendStatLine(TArray<FString>& Lines, float Value, const char* Name);

// A place in the inventory panel that a click hit.
struct FRpgInventorySlot
{
	// 0 none, 1 equipment slot, 2 bag cell, 3 potion, 4 the trash.
	uint8 Kind = 0;
	// The slot (kind 1) or the potion's item id (kind 3).
	FName Name;
	// The bag index (kind 2); -1 otherwise.
	int32 Index = -1;

	bool operator==(const FRpgInventorySlot& Other) const = default;
};

// The save names this copy of the game has claimed, and the lock files that hold them until the copy
// ends (the system drops the locks when the process ends, a crash included).
UCLASS()
class URpgSaveSlots : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgSaveSlots, UGameInstanceSubsystem)

public:
	~URpgSaveSlots() override;
	FString Claim(const FString& Folder, const FString& Name);
	void Deinitialize() override;

private:
	// By the requested name, lower case.
	TMap<FString, FString> Claims;
	TArray<FFileLock*> Locks;
};

// This copy's save file of a pack under the project's saved folder; empty for none (or a name that
// cleans to nothing). The first call for a name claims it.
FString SaveFilePath(const UObject* WorldContextObject, FName PackId);
FString ClaimSaveSlot(const UObject* WorldContextObject, const FString& Folder, const FString& Name);
bool IsCopySavePath(const FString& Path);
// The loaded pack's id, or none.
FName LoadedPackId(const UObject* WorldContextObject);
// Reads a save file for applying. A file that is too big, isn't a JSON object, or names a class this
// pack doesn't have would be replaced unread by the next save: it is moved aside with a warning and
// the answer is empty.
FString ReadSaveFile(const UObject* WorldContextObject, const FString& Path);

// Every human player's pawn: a combatant with a class from the pack, a level, experience, gold and
// what it wears and carries. The rules run on the authority; the owning client asks through server
// calls and sees the answer through replication.
UCLASS(Config = Game)
class ARpgPlayerCharacter : public ARpgCombatCharacter
{
	GENERATED_BODY(ARpgPlayerCharacter, ARpgCombatCharacter)

public:
	ARpgPlayerCharacter();

	float StepDistanceLeft = 0.0f;
	UPROPERTY(VisibleAnywhere)
	USpringArmComponent* CameraBoom = nullptr;
	UPROPERTY(VisibleAnywhere)
	UCameraComponent* FollowCamera = nullptr;
	UPROPERTY(VisibleAnywhere)
	URpgQuestComponent* Quests = nullptr;
	// Index into the pack's classes; -1 without a class.
	int32 ClassIndex = -1;
	int32 Xp = 0;
	int32 Gold = 0;
	// Equipment slot → item id.
	TMap<FName, FName> Equipment;
	// Potion item id → count (an emptied stack may stay at 0).
	TMap<FName, int32> Consumables;
	// At most MaxBagItems.
	TArray<FName> Bag;
	TArray<FRpgNetItem> NetEquipment;
	TArray<FRpgNetItem> NetConsumables;
	FTimerHandle AutosaveTimer;
	bool bSaveApplied = false;
	TOptional<FVector> PendingSaveLocation;

	static constexpr int32 MaxBagItems = 20;
	// No honest save comes near this; a bigger one is refused unread.
	static constexpr int32 MaxSaveBytes = 256 * 1024;
	static constexpr int32 MaxHotbarSlots = 6;
	static constexpr float StepDistance = 160.0f;

	const FRpgClassDef* GetClassDef() const;
	FString GetDisplayName() const override;
	// A fresh level-1 hero of that class with its starting kit.
	void ChangeClass(int32 Index);
	void ChooseNextClass();
	void AddXp(int32 Amount);
	int32 GetXpToNextLevel() const;
	bool IsAtLevelCap() const;
	void RecomputeStats(bool bRefill);
	TArray<FRpgHotbarSlot> GetHotbar() const;
	// An ability key on the owning copy: aims, then runs the slot here or asks the host.
	void UseAbilitySlot(int32 Slot);
	void UseAbilitySlotOnServer(int32 Slot, float Yaw, const TOptional<FVector>& Target);
	void FaceYawLocally(float Yaw);
	// The one way game rules speak to this hero's player.
	void TellPlayer(const FString& Text);
	void TestLevelUp();
	void TestStartOver();
	void RespawnAt(const FVector& Location);
	// The nearest townsperson within talking range, horizontally; of equally near ones the last met.
	ARpgNpcCharacter* FindTalkTarget() const;
	// The talk key: one dialogue step with FindTalkTarget's townsperson, on the host.
	void TalkToNearest();
	void ServerTalk();
	virtual void ServerTalk_Implementation();
	// The replicated copies of Equipment and Consumables, assigned only when they differ.
	void RebuildNetInventory();

	// Inventory requests. Each returns the text for the player; on a client it only asks the host, whose
	// answer arrives as a message, and returns nothing.
	FString EquipFromBag(int32 Index);
	FString Unequip(FName Slot);
	FString ThrowAwayBagItem(int32 Index);
	FString ThrowAwayEquipped(FName Slot);
	FString ThrowAwayPotions(FName ItemId);
	// Drinks the first usable potion of ItemId (any potion for none); tells the player itself.
	void UseConsumable(FName ItemId);
	// A dropped or rewarded item (authority): worn when better, else into the bag, else lost.
	FString ReceiveLoot(const FRpgItemDef& Item);
	FString OfferItem(const FRpgItemDef& Item);
	// Why this hero can't wear Item; empty when it can.
	FString GetWearProblem(const FRpgItemDef& Item) const;
	// Inside the loaded pack: valid until the pack is replaced.
	const FRpgItemDef* GetEquippedItem(FName Slot) const;
	int32 GetConsumableCount() const;
	// The smallest remaining cooldown of a carried potion's own ability; 0 when none is cooling down.
	float GetConsumableCooldown() const;
	float ItemScore(const FRpgItemDef& Item) const;

	void ServerChooseNextClass();
	void ServerUseAbilitySlot(int32 Slot, float Yaw, bool bAtTarget, FVector Target);
	virtual void ServerChooseNextClass_Implementation();
	// Action: 0 EquipFromBag (Index), 1 Unequip, 2 ThrowAwayBagItem (Index), 3 ThrowAwayEquipped,
	// 4 ThrowAwayPotions (Name).
	void ServerInventory(uint8 Action, int32 Index, FName Name);
	void ServerUseConsumable(FName ItemId);
	virtual void ServerInventory_Implementation(uint8 Action, int32 Index, FName Name);
	virtual void ServerUseConsumable_Implementation(FName ItemId);
	virtual void ServerUseAbilitySlot_Implementation(int32 Slot, float Yaw, bool bAtTarget, FVector Target);

	// Saves (on the authority).
	void SaveHero();
	FString MakeSaveJson() const;
	bool ApplySaveJson(const FString& Json);
	void ApplySaveOnce(const FString& Json);
	void PlaceAtSavedLocation();

	void PossessedBy(AController* NewController) override;
	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	void HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer) override;

private:
	UFUNCTION()
	void OnRep_ClassIndex();
	UFUNCTION()
	void OnRep_Inventory();

	URpgPackSubsystem* GetPacks() const;
	// The pack's record of an item id, or null (no pack, or the id is gone from it).
	const FRpgItemDef* FindPackItem(FName ItemId) const;
	// Says what was wrong with the first refused request of this hero's client; later ones stay quiet.
	void NoteRefusedCall(const FString& What);

	bool bRefusalLogged = false;
	// Possessed by a remote player: its save lives on that player's PC, never in the host's file.
	bool bRemoteSave = false;
};

/*
 * Stores heroes as JSON files named after their pack, and carries that JSON over the network when
 * the hero's player is on another PC. On possession the host either reads its own file or asks the
 * player's PC for the text; both ways end in ApplySaveOnce, which sets bSaveApplied. Until then
 * SaveHero writes nothing, so a fresh hero can't overwrite a save that is still to be read. File
 * names go through a claim held by the running game, which lets several copies on one PC keep
 * separate files.
 */
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"
#include "RpgQuestComponent.h"
#include "RpgVocabulary.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cmath>

namespace
{
const URpgPackSubsystem* PacksOf(const UObject* WorldContextObject)
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject);
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}

// The length is tested first, so an oversized text never reaches the parser. Null stands for too
// long as well as for text that isn't a JSON object.
TSharedPtr<FJsonObject> ParseObject(const FString& Json)
{
	TSharedPtr<FJsonObject> Object;
	if (Json.Len() > ARpgPlayerCharacter::MaxSaveBytes || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Json), Object))
	{
		return nullptr;
	}
	return Object;
}

// The first class of the pack with the save's class id (-1 for none).
int32 SavedClassIndex(const FRpgPack& Pack, const FJsonObject& Save)
{
	FString ClassId;
	if (!Save.TryGetStringField("class", ClassId) || ClassId.IsEmpty())
	{
		return INDEX_NONE;
	}
	for (int32 i = 0; i < Pack.Classes.Num(); ++i)
	{
		if (Pack.Classes[i].Id == FName(*ClassId))
		{
			return i;
		}
	}
	return INDEX_NONE;
}

// Why a save text can't be applied here; empty when it can.
FString SaveProblem(const URpgPackSubsystem* Packs, const FString& Json)
{
	if (Json.Len() > ARpgPlayerCharacter::MaxSaveBytes)
	{
		return FString::Printf("it is larger than %d bytes", ARpgPlayerCharacter::MaxSaveBytes);
	}
	const TSharedPtr<FJsonObject> Save = ParseObject(Json);
	if (!Save)
	{
		return "it is not a JSON object";
	}
	// Without a loaded pack there are no classes to compare with, so the class goes unchecked and
	// the save passes.
	if (Packs && Packs->IsPackLoaded() && SavedClassIndex(Packs->Pack, *Save) == INDEX_NONE)
	{
		return "its class is not in this Game Pack";
	}
	return FString();
}

// A missing or non-numeric field counts as 0, which ApplySaveJson turns into level 1, or into no
// XP or gold.
double NumberOf(const FJsonObject& Save, const char* Key)
{
	double Value = 0.0;
	return Save.TryGetNumberField(Key, Value) ? Value : 0.0;
}

FString JoinLines(const TArray<FString>& Items)
{
	FString Out;
	for (int32 i = 0; i < Items.Num(); ++i)
	{
		Out += (i > 0 ? "; " : "") + Items[i];
	}
	return Out;
}

// Guards the client calls in which the host names a pack: a file is touched only if that pack is
// the one loaded here. NAME_None is refused even when no pack is loaded and both names would
// match.
bool IsOwnPack(const UObject* WorldContextObject, FName PackId, const char* What)
{
	const FName Own = LoadedPackId(WorldContextObject);
	if (!PackId.IsNone() && PackId == Own)
	{
		return true;
	}
	UE_LOG(LogQuenmire, Warning, "The host asked to %s the save of pack '%s', but this copy plays '%s'; ignored", What, *PackId.ToString(), *Own.ToString());
	return false;
}
} // namespace

URpgSaveSlots::~URpgSaveSlots()
{
	Deinitialize();
}

// Locks holds raw pointers that this object owns. Emptying the lists lets the destructor call this
// again without deleting a lock twice.
void URpgSaveSlots::Deinitialize()
{
	for (FFileLock* Lock : Locks)
	{
		delete Lock;
	}
	Locks.Empty();
	Claims.Empty();
}

// Finds a save name no other running copy holds, by locking a file beside it. For "hero" it tries
// hero.json.lock, then hero_copy2.json.lock and so on up to hero_copy8.json.lock, and the first
// lock gained decides the name.
FString URpgSaveSlots::Claim(const FString& Folder, const FString& Name)
{
	const FString Key = Name.ToLower();
	// The first answer is kept for later calls. Trying again would meet this copy's own lock and
	// could drift to another name, so loading and saving would use different files. The key is
	// lower case, so names differing only in case share one claim.
	if (const FString* Known = Claims.Find(Key))
	{
		return *Known;
	}
	IFileManager::Get().MakeDirectory(*Folder, true);
	FString Claimed = Name;
	for (int32 i = 1; i <= 8; ++i)
	{
		const FString Candidate = i == 1 ? Name : FString::Printf("%s_copy%d", *Name, i);
		if (TUniquePtr<FFileLock> Lock = FFileLock::TryLock(*FPaths::Combine(Folder, Candidate + ".json.lock")))
		{
			// The lock passes from the unique pointer to Locks, where it stays until Deinitialize;
			// otherwise it would be destroyed at the end of this block.
			Locks.Add(Lock.release());
			Claimed = Candidate;
			break;
		}
		if (i == 8)
		{
			UE_LOG(LogQuenmire, Warning, "Every save name for %s is locked by other copies of the game; this one shares %s.json", *Name, *Name);
		}
	}
	if (Claimed != Name)
	{
		UE_LOG(LogQuenmire, Display, "Another copy of the game on this PC is using the save %s; this one saves as %s.", *Name, *Claimed);
	}
	// Also reached when all eight tries failed; the plain name is then remembered without a lock.
	Claims.Add(Key, Claimed);
	return Claimed;
}

// Without a game instance or the subsystem the name comes back unchanged and nothing is locked.
FString ClaimSaveSlot(const UObject* WorldContextObject, const FString& Folder, const FString& Name)
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject);
	URpgSaveSlots* Slots = GameInstance ? GameInstance->GetSubsystem<URpgSaveSlots>() : nullptr;
	return Slots ? Slots->Claim(Folder, Name) : Name;
}

// Pack "hero" with RpgSave=two on the command line gives hero_two.json in the RpgSaves folder, or
// hero_two_copy2.json if the first name is taken. Asking for the path already creates the folder
// and claims the name. An empty result means there is no file to use, and callers must check for
// it before writing.
FString SaveFilePath(const UObject* WorldContextObject, FName PackId)
{
	if (PackId.IsNone())
	{
		return FString();
	}
	FString Base = FPaths::MakeValidFileName(PackId.ToString());
	FString Suffix;
	if (FParse::Value(FCommandLine::Get(), "RpgSave=", Suffix) && !Suffix.IsEmpty())
	{
		Base += "_" + FPaths::MakeValidFileName(Suffix);
	}
	// A name made only of characters a file name can't hold, or of dots, would name no file of its own.
	if (Base.Replace(".", "").Replace("_", "").IsEmpty())
	{
		return FString();
	}
	const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), "RpgSaves");
	return FPaths::Combine(Folder, ClaimSaveSlot(WorldContextObject, Folder, Base) + ".json");
}

// Relies on the "_copy" that URpgSaveSlots::Claim puts into its spare names, so the two must
// change together.
bool IsCopySavePath(const FString& Path)
{
	return FPaths::GetBaseFilename(Path).Contains("_copy");
}

FName LoadedPackId(const UObject* WorldContextObject)
{
	const URpgPackSubsystem* Packs = PacksOf(WorldContextObject);
	return Packs && Packs->IsPackLoaded() ? Packs->Pack.Manifest.PackId : NAME_None;
}

// Returns the text only if ApplySaveJson can use it, and an empty string otherwise, which callers
// take as a new hero. A missing file is the normal first start and isn't logged.
FString ReadSaveFile(const UObject* WorldContextObject, const FString& Path)
{
	IFileManager& Files = IFileManager::Get();
	const int64 Size = Path.IsEmpty() ? -1 : Files.FileSize(*Path);
	if (Size < 0)
	{
		return FString();
	}
	FString Json;
	// The size on disk is tested before loading, so an oversized file is never read into memory.
	const bool bRead = Size <= ARpgPlayerCharacter::MaxSaveBytes && FFileHelper::LoadFileToString(Json, *Path);
	const FString Problem = !bRead ? (Size > ARpgPlayerCharacter::MaxSaveBytes ? FString::Printf("it is larger than %d bytes", ARpgPlayerCharacter::MaxSaveBytes) : FString("it can't be read")) : SaveProblem(PacksOf(WorldContextObject), Json);
	if (Problem.IsEmpty())
	{
		return Json;
	}
	// The unusable file is renamed to the first free name, such as hero.json.unreadable1, because
	// the new hero will later be saved under the original path. Move is told not to replace, so an
	// earlier file set aside is kept.
	for (int32 i = 1; i < 1000; ++i)
	{
		const FString Aside = FString::Printf("%s.unreadable%d", *Path, i);
		if (Files.FileSize(*Aside) < 0 && !Files.DirectoryExists(*Aside))
		{
			const bool bMoved = Files.Move(*Aside, *Path, false);
			UE_LOG(LogQuenmire, Warning, "The save %s can't be used (%s); %s, and a new hero starts", *Path, *Problem, bMoved ? *FString::Printf("it was kept as %s", *FPaths::GetCleanFilename(Aside)) : "it couldn't be moved aside");
			return FString();
		}
	}
	UE_LOG(LogQuenmire, Warning, "The save %s can't be used (%s), and there is no free name to keep it under; a new hero starts", *Path, *Problem);
	return FString();
}

// The field names must match those ApplySaveJson reads. It doesn't look at "version".
FString ARpgPlayerCharacter::MakeSaveJson() const
{
	const FRpgClassDef* Class = GetClassDef();
	TSharedPtr<FJsonObject> Save = MakeShared<FJsonObject>();
	Save->SetNumberField("version", 1);
	Save->SetStringField("class", Class ? Class->Id.ToString() : FString());
	Save->SetNumberField("level", Combat->Level);
	Save->SetNumberField("xp", Xp);
	Save->SetNumberField("gold", Gold);
	TSharedPtr<FJsonObject> Worn = MakeShared<FJsonObject>();
	for (const TPair<FName, FName>& Entry : Equipment)
	{
		Worn->SetStringField(Entry.Key.ToString(), Entry.Value.ToString());
	}
	Save->SetObjectField("equipment", Worn);
	TSharedPtr<FJsonObject> Potions = MakeShared<FJsonObject>();
	for (const TPair<FName, int32>& Entry : Consumables)
	{
		Potions->SetNumberField(Entry.Key.ToString(), Entry.Value);
	}
	Save->SetObjectField("consumables", Potions);
	TArray<TSharedPtr<FJsonValue>> Carried;
	for (FName Item : Bag)
	{
		Carried.Add(MakeShared<FJsonValueString>(Item.ToString()));
	}
	Save->SetArrayField("bag", Carried);
	Save->SetObjectField("quests", Quests->SaveState());
	// A loaded place is applied only on the next tick. A save made before then must write that
	// pending place, or the spawn point would replace it.
	const FVector At = PendingSaveLocation.IsSet() ? PendingSaveLocation.GetValue() : (GetRootComponent() ? GetActorLocation() : FVector::ZeroVector);
	Save->SetArrayField("location", {MakeShared<FJsonValueNumber>(At.X), MakeShared<FJsonValueNumber>(At.Y), MakeShared<FJsonValueNumber>(At.Z)});
	return FJsonSerializer::ToPrettyString(Save);
}

void ARpgPlayerCharacter::SaveHero()
{
	// Only the host saves, and only once the stored save has been dealt with and the hero has a
	// class; a save without a class would be refused on loading.
	if (!HasAuthority() || !bSaveApplied || !GetClassDef())
	{
		return;
	}
	const FName PackId = LoadedPackId(this);
	ARpgPlayerController* Player = Cast<ARpgPlayerController>(GetController());
	if (bRemoteSave)
	{
		// The player's own PC keeps this hero; with the player gone there is nowhere to send it.
		if (Player && !Player->IsLocalController() && !PackId.IsNone())
		{
			Player->ClientWriteSave(PackId, MakeSaveJson());
		}
		return;
	}
	const FString Path = SaveFilePath(this, PackId);
	if (!Path.IsEmpty())
	{
		FFileHelper::SaveStringToFile(MakeSaveJson(), *Path);
	}
}

// Rebuilds the hero from the save, checking each part against the pack. A text that can't be
// parsed or an unknown class returns false before anything has changed; after that, bad entries
// are left out one by one and the rest still loads. A section the save lacks leaves what the hero
// had after ChangeClass.
bool ARpgPlayerCharacter::ApplySaveJson(const FString& Json)
{
	const URpgPackSubsystem* Packs = GetPacks();
	const TSharedPtr<FJsonObject> Save = Packs ? ParseObject(Json) : nullptr;
	if (!Save)
	{
		UE_LOG(LogQuenmire, Warning, "Couldn't read the save; starting a new hero");
		return false;
	}
	const FRpgPack& Pack = Packs->Pack;
	const int32 Index = SavedClassIndex(Pack, *Save);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// Class and level are set before the gear, so that GetWearProblem below judges the items
	// against the saved hero.
	ChangeClass(Index);

	// What an honest save can't hold is left out, and said once: a client's save comes over the network.
	TArray<FString> Refused;
	const double SavedLevel = NumberOf(*Save, "level");
	// With a cap of 20, a saved 35 becomes 20 and is reported below, while 0 or a negative level
	// becomes 1 without a report.
	Combat->Level = FMath::Max(FMath::Min(SaturatingToInt32(SavedLevel), Pack.Manifest.LevelCap), 1);
	if (SaturatingToInt32(SavedLevel) > Pack.Manifest.LevelCap)
	{
		Refused.Add(FString::Printf("level %s above the cap of %d", *FString::SanitizeFloat(SavedLevel, 0), Pack.Manifest.LevelCap));
	}
	Xp = FMath::Max(SaturatingToInt32(NumberOf(*Save, "xp")), 0);
	const double SavedGold = NumberOf(*Save, "gold");
	Gold = FMath::Max(SaturatingToInt32(SavedGold), 0);
	// Written as a negated comparison so that NaN, which fails every comparison, is reported too.
	// A small negative amount such as -5 passes here and has already become 0.
	if (!(std::fabs(SavedGold) <= 2147483647.0))
	{
		Refused.Add(FString::Printf("gold %s", *FString::SanitizeFloat(SavedGold, 0)));
	}

	const TSharedPtr<FJsonObject>* Worn = nullptr;
	if (Save->TryGetObjectField("equipment", Worn) && *Worn)
	{
		Equipment.Empty();
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Worn)->Values)
		{
			FString ItemId;
			const FRpgItemDef* Item = Member.Value && Member.Value->TryGetString(ItemId) ? Packs->FindItem(FName(*ItemId)) : nullptr;
			if (!Item)
			{
				Refused.Add(FString::Printf("worn '%s' that this pack doesn't have", *ItemId));
				continue;
			}
			const FString Problem = GetWearProblem(*Item);
			// The item must belong to the very slot it was saved under, so a ring listed as "head"
			// is refused even if the hero may wear it.
			if (Item->Slot != FName(*Member.Key) || Item->Slot == RpgVocabulary::Consumable || !Problem.IsEmpty())
			{
				Refused.Add(FString::Printf("%s worn as %s%s", *Item->Name, *Member.Key, Problem.IsEmpty() ? "" : *(" (" + Problem + ")")));
				continue;
			}
			Equipment.Add(Item->Slot, Item->Id);
		}
	}
	const TSharedPtr<FJsonObject>* Potions = nullptr;
	if (Save->TryGetObjectField("consumables", Potions) && *Potions)
	{
		Consumables.Empty();
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Potions)->Values)
		{
			const FRpgItemDef* Item = Packs->FindItem(FName(*Member.Key));
			if (!Item || Item->Slot != RpgVocabulary::Consumable)
			{
				Refused.Add(FString::Printf("'%s' counted as a potion", *Member.Key));
				continue;
			}
			double Count = 0.0;
			// A count that is negative or not a number is stored as 0, and DrawInventory skips
			// such entries.
			Consumables.Add(Item->Id, Member.Value && Member.Value->TryGetNumber(Count) ? FMath::Max(SaturatingToInt32(Count), 0) : 0);
		}
	}
	const TArray<TSharedPtr<FJsonValue>>* Carried = nullptr;
	if (Save->TryGetArrayField("bag", Carried))
	{
		Bag.Empty();
		int32 Dropped = 0;
		for (const TSharedPtr<FJsonValue>& Value : *Carried)
		{
			FString ItemId;
			const FRpgItemDef* Item = Value && Value->TryGetString(ItemId) ? Packs->FindItem(FName(*ItemId)) : nullptr;
			// Dropped entries leave no hole: if the second of three is unknown, the third moves up
			// to index 1. Order is otherwise kept.
			if (Item && Bag.Num() < MaxBagItems)
			{
				Bag.Add(Item->Id);
			}
			else
			{
				++Dropped;
			}
		}
		if (Dropped > 0)
		{
			Refused.Add(FString::Printf("%d bag entries past the %d a bag holds or unknown to this pack", Dropped, MaxBagItems));
		}
	}
	const TSharedPtr<FJsonObject>* Journal = nullptr;
	if (Save->TryGetObjectField("quests", Journal) && *Journal)
	{
		Quests->LoadState(**Journal);
	}
	// Comes after level and gear are in place, so the stats are worked out from what was really
	// accepted.
	RecomputeStats(true);

	const ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr;
	const TArray<TSharedPtr<FJsonValue>>* Place = nullptr;
	if (GameMode && !GameMode->bNoWorld && Save->TryGetArrayField("location", Place) && Place->Num() == 3)
	{
		double X = 0.0, Y = 0.0, Z = 0.0;
		const bool bNumbers = (*Place)[0] && (*Place)[0]->TryGetNumber(X) && (*Place)[1] && (*Place)[1]->TryGetNumber(Y) && (*Place)[2] && (*Place)[2]->TryGetNumber(Z);
		// JSON numbers can overflow to infinity, and the range tests in PlaceAtSavedLocation would
		// not catch NaN, so only finite values go on.
		if (bNumbers && std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z))
		{
			PendingSaveLocation = FVector(X, Y, Z);
			// The hero may be destroyed before the next tick; the weak pointer then yields null,
			// where a captured "this" would dangle.
			TWeakObjectPtr<ARpgPlayerCharacter> Weak(this);
			GetWorldTimerManager().SetTimerForNextTick([Weak]() {
				if (ARpgPlayerCharacter* Hero = Weak.Get())
				{
					Hero->PlaceAtSavedLocation();
				}
			});
		}
		else
		{
			Refused.Add("a place that is not three numbers");
		}
	}
	if (!Refused.IsEmpty())
	{
		UE_LOG(LogQuenmire, Warning, "The save of %s claimed what its hero can't have; left out: %s", *GetName(), *JoinLines(Refused));
	}
	TellPlayer(FString::Printf("Welcome back: your level %d %s is loaded.", Combat->Level, *Pack.Classes[Index].Name));
	UE_LOG(LogQuenmire, Log, "Loaded the save of %s", *GetName());
	return true;
}

// An empty text means a new hero. The result of ApplySaveJson isn't needed, since a refused save
// also counts as dealt with.
void ARpgPlayerCharacter::ApplySaveOnce(const FString& Json)
{
	if (!HasAuthority() || bSaveApplied)
	{
		return;
	}
	if (!Json.IsEmpty())
	{
		ApplySaveJson(Json);
	}
	// Set last, so SaveHero stays blocked while a save is only half applied, and set even without
	// a save, or the new hero would never be stored.
	bSaveApplied = true;
}

void ARpgPlayerCharacter::PlaceAtSavedLocation()
{
	if (!PendingSaveLocation.IsSet())
	{
		return;
	}
	const FVector At = PendingSaveLocation.GetValue();
	// Cleared before the checks, so later saves write the hero's real position even if this one is
	// rejected.
	PendingSaveLocation.Reset();
	if (const ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr)
	{
		const FRpgWorldLayout& Layout = GS->Layout;
		// A place off the main strip is still accepted inside one of the layout's areas. With Y at
		// 9000 and no area there, the hero stays where it spawned.
		const bool bOffStrip = std::fabs(At.Y) > 8000.0 || At.X < -6000.0 || At.X > Layout.EndX();
		if (bOffStrip && Layout.AreaIndexAt(At) == INDEX_NONE)
		{
			UE_LOG(LogQuenmire, Log, "%s was saved off the map; starting in town", *GetName());
			return;
		}
	}
	SetActorLocation(At, false, nullptr, ETeleportType::TeleportPhysics);
	SnapToGround(this);
}

// Runs again if the hero is possessed anew, but bSaveApplied keeps a played hero from being reset
// to its stored state.
void ARpgPlayerCharacter::PossessedBy(AController* NewController)
{
	Super::PossessedBy(NewController);
	if (!HasAuthority() || bSaveApplied)
	{
		return;
	}
	const FName PackId = LoadedPackId(this);
	ARpgPlayerController* Player = Cast<ARpgPlayerController>(NewController);
	// For a remote player the save is on the other PC, so this only asks for it;
	// ServerReceiveSave_Implementation finishes the load when the answer arrives.
	if (Player && !Player->IsLocalController())
	{
		bRemoteSave = true;
		Player->ClientSendSave(PackId);
		return;
	}
	const FString Path = SaveFilePath(this, PackId);
	// RpgNewGame skips reading only. The path stays the same, so the new hero's first save
	// replaces the old file.
	const FString Json = FParse::Param(FCommandLine::Get(), "RpgNewGame") ? FString() : ReadSaveFile(this, Path);
	if (IsCopySavePath(Path))
	{
		TellPlayer(FString::Printf("Another copy of the game on this PC has your saved hero, so this one plays its own (saved as %s).", *FPaths::GetCleanFilename(Path)));
	}
	ApplySaveOnce(Json);
}

void ARpgPlayerCharacter::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// Saved before the parent's EndPlay, while the hero is still whole.
	SaveHero();
	Super::EndPlay(EndPlayReason);
}

void ARpgPlayerController::ClientSendSave(FName PackId)
{
	BM_REMOTE_CALL(Client, Reliable, ClientSendSave, PackId);
}

// Runs on the player's PC. It answers in every case, with an empty text for a wrong pack,
// RpgNewGame or no usable file, because the host's hero can't be saved until some answer has come.
void ARpgPlayerController::ClientSendSave_Implementation(FName PackId)
{
	FString Json;
	if (IsOwnPack(this, PackId, "send"))
	{
		const FString Path = SaveFilePath(this, PackId);
		if (!FParse::Param(FCommandLine::Get(), "RpgNewGame"))
		{
			Json = ReadSaveFile(this, Path);
		}
		if (IsCopySavePath(Path))
		{
			AddMessage(FString::Printf("Another copy of the game on this PC has your saved hero, so this one plays its own (saved as %s).", *FPaths::GetCleanFilename(Path)));
		}
	}
	ServerReceiveSave(Json);
}

void ARpgPlayerController::ServerReceiveSave(const FString& Json)
{
	BM_REMOTE_CALL(Server, Reliable, ServerReceiveSave, Json);
}

void ARpgPlayerController::ServerReceiveSave_Implementation(const FString& Json)
{
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetPawn());
	// Only the first answer counts; a text sent later can't replace a hero already in play.
	if (!Hero || !Hero->HasAuthority() || Hero->bSaveApplied)
	{
		return;
	}
	if (Json.Len() > ARpgPlayerCharacter::MaxSaveBytes)
	{
		UE_LOG(LogQuenmire, Warning, "The save sent for %s is larger than %d bytes; refused, and a new hero starts", *Hero->GetName(), ARpgPlayerCharacter::MaxSaveBytes);
		// Refusing still has to go through ApplySaveOnce, or bSaveApplied would stay false and the
		// new hero's progress would not be kept.
		Hero->ApplySaveOnce(FString());
		return;
	}
	Hero->ApplySaveOnce(Json);
}

void ARpgPlayerController::ClientWriteSave(FName PackId, const FString& Json)
{
	BM_REMOTE_CALL(Client, Reliable, ClientWriteSave, PackId, Json);
}

// Runs on the player's PC. SaveFilePath returns the name claimed when the save was read, so the
// hero goes back to the same file.
void ARpgPlayerController::ClientWriteSave_Implementation(FName PackId, const FString& Json)
{
	if (!IsOwnPack(this, PackId, "write"))
	{
		return;
	}
	if (Json.Len() > ARpgPlayerCharacter::MaxSaveBytes)
	{
		UE_LOG(LogQuenmire, Warning, "The host sent a save larger than %d bytes; the save on this PC is kept as it was", ARpgPlayerCharacter::MaxSaveBytes);
		return;
	}
	const FString Path = SaveFilePath(this, PackId);
	if (!Path.IsEmpty())
	{
		FFileHelper::SaveStringToFile(Json, *Path);
	}
}

void ARpgPlayerController::ClientDeleteSave(FName PackId)
{
	BM_REMOTE_CALL(Client, Reliable, ClientDeleteSave, PackId);
}

void ARpgPlayerController::ClientDeleteSave_Implementation(FName PackId)
{
	if (!IsOwnPack(this, PackId, "delete"))
	{
		return;
	}
	const FString Path = SaveFilePath(this, PackId);
	if (!Path.IsEmpty())
	{
		// A missing file is no error, a read-only one is deleted as well, and nothing is logged.
		IFileManager::Get().Delete(*Path, false, true, true);
	}
}

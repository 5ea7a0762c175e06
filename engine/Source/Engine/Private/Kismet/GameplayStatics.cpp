/*
 * Static lookups that start from a context object and find its game instance, player, pawn,
 * camera, game mode or game state, with helpers for level names and option strings. Most go
 * through WorldOf and give null when a link in the chain is missing, so callers must check the
 * result. Option strings are parts separated by '?', each a bare Key or a Key=Value pair. Level
 * changes and quitting are only requested from the game instance.
 */
#include "Kismet/GameplayStatics.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/PlayerController.h"

namespace
{
UWorld* WorldOf(const UObject* Context)
{
	return Context ? Context->GetWorld() : nullptr;
}

TArray<FString> SplitOptions(const FString& Options)
{
	TArray<FString> Out;
	Options.ParseIntoArray(Out, "?", true);
	return Out;
}
} // namespace

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject)
{
	// A game instance is its own context, also before it has a world.
	if (UGameInstance* GameInstance = Cast<UGameInstance>(const_cast<UObject*>(WorldContextObject)))
	{
		return GameInstance;
	}
	UWorld* World = WorldOf(WorldContextObject);
	return World ? World->GetGameInstance() : nullptr;
}

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex)
{
	UWorld* World = WorldOf(WorldContextObject);
	// Only player 0 can be looked up; any other index gives null.
	if (!World || PlayerIndex != 0)
	{
		return nullptr;
	}
	APlayerController* PC = World->GetFirstPlayerController();
	// On a host, the first controller may belong to a remote player. The result is then null, not
	// someone else's controller.
	return PC && PC->IsLocalController() ? PC : nullptr;
}

APawn* UGameplayStatics::GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex)
{
	APlayerController* PC = GetPlayerController(WorldContextObject, PlayerIndex);
	return PC ? PC->GetPawn() : nullptr;
}

ACharacter* UGameplayStatics::GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex)
{
	return Cast<ACharacter>(GetPlayerPawn(WorldContextObject, PlayerIndex));
}

APlayerCameraManager* UGameplayStatics::GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex)
{
	APlayerController* PC = GetPlayerController(WorldContextObject, PlayerIndex);
	return PC ? PC->PlayerCameraManager : nullptr;
}

AGameModeBase* UGameplayStatics::GetGameMode(const UObject* WorldContextObject)
{
	UWorld* World = WorldOf(WorldContextObject);
	// The game mode exists only on the authority, so code that also runs on clients must expect
	// null.
	return World ? World->GetAuthGameMode() : nullptr;
}

AGameStateBase* UGameplayStatics::GetGameState(const UObject* WorldContextObject)
{
	UWorld* World = WorldOf(WorldContextObject);
	return World ? World->GetGameState() : nullptr;
}

void UGameplayStatics::OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute, FString Options)
{
	if (UGameInstance* GameInstance = GetGameInstance(WorldContextObject))
	{
		GameInstance->RequestTravel(LevelName.ToString(), Options);
	}
}

FString UGameplayStatics::GetCurrentLevelName(const UObject* WorldContextObject, bool bRemovePrefixString)
{
	UWorld* World = WorldOf(WorldContextObject);
	if (!World)
	{
		return FString();
	}
	FString Name = World->GetMapName();
	int32 Slash = INDEX_NONE;
	if (Name.FindLastChar('/', Slash))
	{
		// Keeps what follows the last slash: "Maps/Arena/Level1" has it at index 10, so 11
		// characters go and "Level1" is left. A name without a slash is returned whole.
		Name = Name.RightChop(Slash + 1);
	}
	return Name;
}

bool UGameplayStatics::HasOption(const FString& Options, const FString& Key)
{
	for (const FString& Option : SplitOptions(Options))
	{
		// Starts as the whole option because Split leaves it alone when there is no '='. That is
		// how a bare "listen" is matched as well as the key of "Team=2".
		FString Name = Option;
		FString Value;
		Option.Split("=", &Name, &Value);
		if (Name.Equals(Key, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

FString UGameplayStatics::ParseOption(const FString& Options, const FString& Key)
{
	for (const FString& Option : SplitOptions(Options))
	{
		FString Name;
		FString Value;
		// Unlike HasOption, this needs an '='. A bare "listen", an empty "Team=" and a missing key
		// all give an empty string, so use HasOption to tell whether a key is present. When a key
		// appears twice, the first pair wins.
		if (Option.Split("=", &Name, &Value) && Name.Equals(Key, ESearchCase::IgnoreCase))
		{
			return Value;
		}
	}
	return FString();
}

double UGameplayStatics::GetTimeSeconds(const UObject* WorldContextObject)
{
	UWorld* World = WorldOf(WorldContextObject);
	// Without a world the time reads 0, the same as at the start of play.
	return World ? World->GetTimeSeconds() : 0.0;
}

void UKismetSystemLibrary::QuitGame(const UObject* WorldContextObject, APlayerController* SpecificPlayer, EQuitPreference::Type QuitPreference, bool bIgnorePlatformRestrictions)
{
	if (UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject))
	{
		GameInstance->RequestExit();
	}
}

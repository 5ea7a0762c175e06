/*
 * Holds the shared facts of a match: which player states exist, whether play has begun, and the
 * server's clock. It registers itself with the world, gathers player states that came earlier, and
 * takes later ones through AddPlayerState. HandleBeginPlay sets the replicated flag and then
 * starts the actors.
 */
#include "GameFramework/GameStateBase.h"

#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerState.h"
#include "Net/UnrealNetwork.h"

AGameStateBase::AGameStateBase()
{
	bReplicates = true;
	bAlwaysRelevant = true;
}

void AGameStateBase::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	if (UWorld* World = GetWorld())
	{
		World->SetGameState(this);
		AuthorityGameMode = World->GetAuthGameMode();
		// Player states made before the game state joined the world.
		for (AActor* Actor : World->GetActorsInSpawnOrder())
		{
			if (APlayerState* State = Cast<APlayerState>(Actor))
			{
				AddPlayerState(State);
			}
		}
	}
}

void AGameStateBase::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AGameStateBase, bReplicatedHasBegunPlay);
}

void AGameStateBase::AddPlayerState(APlayerState* PlayerState)
{
	if (PlayerState && !PlayerState->IsActorBeingDestroyed())
	{
		// AddUnique matters because the same state can arrive from the scan, InitPlayerState and
		// PostLogin.
		PlayerArray.AddUnique(PlayerState);
	}
}

void AGameStateBase::RemovePlayerState(APlayerState* PlayerState)
{
	PlayerArray.Remove(PlayerState);
}

double AGameStateBase::GetServerWorldTimeSeconds() const
{
	const UWorld* World = GetWorld();
	if (!World)
	{
		return 0.0;
	}
	// With local time 10 and a delta of 2.5, a client returns 12.5; elsewhere the result is 10.
	return World->GetTimeSeconds() + (World->GetNetMode() == NM_Client ? ServerWorldTimeSecondsDelta : 0.0);
}

void AGameStateBase::HandleBeginPlay()
{
	bReplicatedHasBegunPlay = true;
	if (UWorld* World = GetWorld())
	{
		World->NotifyActorsBeginPlay();
	}
}

bool AGameStateBase::HasBegunPlay() const
{
	const UWorld* World = GetWorld();
	return World && World->HasBegunPlay();
}

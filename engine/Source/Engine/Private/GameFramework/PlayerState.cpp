/*
 * Carries the replicated facts about one player and keeps the game state's record of players in
 * step: BeginPlay adds this object and Destroyed removes it. It is relevant to every connection,
 * not just its owner's.
 */
#include "GameFramework/PlayerState.h"

#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/Pawn.h"
#include "Net/UnrealNetwork.h"

APlayerState::APlayerState()
{
	bReplicates = true;
	bAlwaysRelevant = true;
}

void APlayerState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// A property must be listed here to be sent. PawnPrivate is not, so SetPawnPrivate changes
	// this copy only.
	DOREPLIFETIME(APlayerState, PlayerNamePrivate);
	DOREPLIFETIME(APlayerState, PlayerId);
	DOREPLIFETIME(APlayerState, bIsSpectator);
	DOREPLIFETIME(APlayerState, bOnlyASpectator);
	DOREPLIFETIME(APlayerState, bIsABot);
}

void APlayerState::BeginPlay()
{
	Super::BeginPlay();
	if (UWorld* World = GetWorld(); World && World->GetGameState())
	{
		World->GetGameState()->AddPlayerState(this);
	}
}

void APlayerState::Destroyed()
{
	if (UWorld* World = GetWorld(); World && World->GetGameState())
	{
		World->GetGameState()->RemovePlayerState(this);
	}
	// The controller keeps a plain pointer to its state; it must not outlive the state's memory.
	if (AController* Controller = Cast<AController>(GetOwner()); Controller && Controller->PlayerState == this)
	{
		Controller->PlayerState = nullptr;
	}
	Super::Destroyed();
}

void APlayerState::SetPawnPrivate(APawn* InPawn)
{
	PawnPrivate = InPawn;
}

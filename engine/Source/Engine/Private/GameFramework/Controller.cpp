/*
 * Pairs a controller with at most one pawn and keeps both ends of that link in step. Possess
 * checks authority and hands over to OnPossess, which releases earlier partners before it joins
 * the new pair; UnPossess and Destroyed undo the link. The control rotation lives here apart from
 * the pawn's own rotation, and supplies the view direction whether or not there is a pawn.
 */
#include "GameFramework/Controller.h"

#include "AIController.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"

DEFINE_LOG_CATEGORY_STATIC(LogController, Log, All);

AController::AController()
{
	PrimaryActorTick.bCanEverTick = true;
}

void AController::Possess(APawn* InPawn)
{
	if (!HasAuthority())
	{
		UE_LOG(LogController, Warning, "%s can't possess %s: only the authority possesses", *GetName(), InPawn ? *InPawn->GetName() : "none");
		return;
	}
	if (InPawn && InPawn->IsActorBeingDestroyed())
	{
		return;
	}
	OnPossess(InPawn);
}

void AController::OnPossess(APawn* InPawn)
{
	if (!InPawn)
	{
		return;
	}
	// Both old links must go first: this controller lets go of its former pawn, then the new
	// pawn's former controller lets go of it. Possessing the same pawn again skips both.
	if (GetPawn() && GetPawn() != InPawn)
	{
		UnPossess();
	}
	if (AController* Previous = InPawn->GetController(); Previous && Previous != this)
	{
		Previous->UnPossess();
	}
	Pawn = InPawn;
	InPawn->PossessedBy(this);
	SetControlRotation(InPawn->GetActorRotation());
}

void AController::UnPossess()
{
	APawn* Current = GetPawn();
	if (!Current)
	{
		return;
	}
	// The pawn is still set here, so an override of OnUnPossess can read it.
	OnUnPossess();
	// A pawn that already answers to another controller is left with its new one.
	if (Current->GetController() == this)
	{
		Current->UnPossessed();
	}
	Pawn.Reset();
}

void AController::SetControlRotation(const FRotator& NewRotation)
{
	if (NewRotation.ContainsNaN())
	{
		UE_LOG(LogController, Warning, "%s refused a non-finite control rotation", *GetName());
		return;
	}
	ControlRotation = NewRotation;
}

bool AController::IsLocalController() const
{
	const ENetMode Mode = GetNetMode();
	if (Mode == NM_Standalone)
	{
		return true;
	}
	if (Mode == NM_Client && GetLocalRole() == ROLE_AutonomousProxy)
	{
		return true;
	}
	// On a server this separates the roles: a remote player's controller has an autonomous proxy
	// as remote role and is not local, while an AI controller is.
	return GetRemoteRole() != ROLE_AutonomousProxy && GetLocalRole() == ROLE_Authority;
}

bool AController::IsPlayerController() const
{
	return IsA<APlayerController>();
}

void AController::InitPlayerState()
{
	UWorld* World = GetWorld();
	if (!World || PlayerState)
	{
		return;
	}
	AGameModeBase* GameMode = World->GetAuthGameMode();
	UClass* StateClass = GameMode && GameMode->PlayerStateClass ? GameMode->PlayerStateClass.Get() : APlayerState::StaticClass();
	FActorSpawnParameters Params;
	Params.Owner = this;
	Params.Instigator = GetInstigator();
	PlayerState = World->SpawnActor<APlayerState>(StateClass, Params);
	if (PlayerState && World->GetGameState())
	{
		World->GetGameState()->AddPlayerState(PlayerState);
	}
}

void AController::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	if (const APawn* P = GetPawn())
	{
		P->GetActorEyesViewPoint(OutLocation, OutRotation);
		OutRotation = GetControlRotation();
		return;
	}
	OutLocation = GetActorLocation();
	OutRotation = GetControlRotation();
}

void AController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	GetActorEyesViewPoint(OutLocation, OutRotation);
}

void AController::SetPawnInternal(APawn* InPawn)
{
	Pawn = InPawn;
}

void AController::Destroyed()
{
	// Letting go of the pawn first makes it clear its link to the player state before that state
	// is destroyed.
	UnPossess();
	if (PlayerState)
	{
		APlayerState* State = PlayerState;
		PlayerState = nullptr;
		State->Destroy();
	}
	Super::Destroyed();
}

AAIController::AAIController()
{
	bWantsPlayerState = false;
}

void AAIController::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Without a focus to look at, the AI's view follows its pawn.
	if (const APawn* P = GetPawn())
	{
		ControlRotation = P->GetActorRotation();
	}
}

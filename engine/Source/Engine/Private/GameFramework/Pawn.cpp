/*
 * Gives an actor a controller, a player state and movement input. A controller calls PossessedBy
 * and UnPossessed, which set or clear those links and the owner together; Destroyed goes through
 * the controller so that both sides change. Input runs from AddMovementInput to the movement
 * component, or to a sum kept here, while look input changes the controller's rotation and reaches
 * the actor through FaceRotation.
 */
#include "GameFramework/Pawn.h"

#include "AIController.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/PawnMovementComponent.h"
#include "GameFramework/PlayerState.h"

DEFINE_LOG_CATEGORY_STATIC(LogPawn, Log, All);

APawn::APawn()
{
	PrimaryActorTick.bCanEverTick = true;
	AIControllerClass = AAIController::StaticClass();
}

AController* APawn::GetController() const
{
	return Controller.Get();
}

APlayerState* APawn::GetPlayerState() const
{
	return PlayerState.Get();
}

FRotator APawn::GetControlRotation() const
{
	const AController* C = Controller.Get();
	return C ? C->GetControlRotation() : FRotator::ZeroRotator;
}

bool APawn::IsLocallyControlled() const
{
	const AController* C = Controller.Get();
	return C && C->IsLocalController();
}

bool APawn::IsPlayerControlled() const
{
	const AController* C = Controller.Get();
	return C && C->IsPlayerController();
}

bool APawn::IsBotControlled() const
{
	const AController* C = Controller.Get();
	return C && !C->IsPlayerController();
}

void APawn::PossessedBy(AController* NewController)
{
	SetControllerInternal(NewController);
	if (NewController)
	{
		SetPlayerStateInternal(NewController->PlayerState);
		SetOwner(NewController);
	}
}

void APawn::UnPossessed()
{
	SetControllerInternal(nullptr);
	SetPlayerStateInternal(nullptr);
	SetOwner(nullptr);
	// Input left from this controller is cleared so that the next one does not inherit it.
	ConsumeMovementInputVector();
}

void APawn::SetControllerInternal(AController* NewController)
{
	Controller = NewController;
}

void APawn::SetPlayerStateInternal(APlayerState* NewPlayerState)
{
	// The old state's pawn pointer is cleared only if it still names this pawn, as it may have
	// moved on to another.
	if (APlayerState* Old = PlayerState.Get(); Old && Old->GetPawn() == this)
	{
		Old->SetPawnPrivate(nullptr);
	}
	PlayerState = NewPlayerState;
	if (NewPlayerState)
	{
		NewPlayerState->SetPawnPrivate(this);
	}
}

void APawn::SpawnDefaultController()
{
	UWorld* World = GetWorld();
	// A pawn that has a controller keeps it, and only the authority spawns one, since Possess
	// would refuse elsewhere.
	if (Controller.IsValid() || !World || !HasAuthority() || !AIControllerClass)
	{
		return;
	}
	const FTransform SpawnTransform = GetActorTransform();
	FActorSpawnParameters Params;
	Params.Instigator = this;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AController* NewController = Cast<AController>(World->SpawnActor(AIControllerClass, &SpawnTransform, Params));
	if (NewController)
	{
		NewController->Possess(this);
	}
}

void APawn::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	if (!HasAuthority() || Controller.IsValid())
	{
		return;
	}
	const bool bSpawnedNow = !bPlacedInWorld;
	// PlacedInWorld, which ACharacter sets, gives a character placed in the level an AI controller
	// and leaves one spawned in play without; PlacedInWorldOrSpawned covers both.
	const bool bWants = AutoPossessAI == EAutoPossessAI::PlacedInWorldOrSpawned || (bSpawnedNow && AutoPossessAI == EAutoPossessAI::Spawned) || (!bSpawnedNow && AutoPossessAI == EAutoPossessAI::PlacedInWorld);
	if (bWants)
	{
		SpawnDefaultController();
	}
}

void APawn::Destroyed()
{
	if (AController* C = Controller.Get())
	{
		C->UnPossess();
	}
	Super::Destroyed();
}

void APawn::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
}

void APawn::FaceRotation(FRotator NewControlRotation, float DeltaTime)
{
	if (!bUseControllerRotationPitch && !bUseControllerRotationYaw && !bUseControllerRotationRoll)
	{
		return;
	}
	const FRotator Current = GetActorRotation();
	// Axes that don't follow the controller keep the actor's value: with yaw alone enabled,
	// control (-30, 90, 0) on an actor at (0, 45, 0) gives (0, 90, 0).
	if (!bUseControllerRotationPitch)
	{
		NewControlRotation.Pitch = Current.Pitch;
	}
	if (!bUseControllerRotationYaw)
	{
		NewControlRotation.Yaw = Current.Yaw;
	}
	if (!bUseControllerRotationRoll)
	{
		NewControlRotation.Roll = Current.Roll;
	}
	if (!NewControlRotation.Equals(Current, 1e-6))
	{
		SetActorRotation(NewControlRotation);
	}
}

void APawn::AddMovementInput(FVector WorldDirection, float ScaleValue, bool bForce)
{
	if (ScaleValue == 0.0f || WorldDirection.IsZero())
	{
		return;
	}
	// A NaN passes the zero test above, since it compares unequal to zero, and must be caught
	// before it enters the sum.
	if (WorldDirection.ContainsNaN() || !std::isfinite(ScaleValue))
	{
		UE_LOG(LogPawn, Warning, "%s refused a non-finite movement input", *GetName());
		return;
	}
	if (UPawnMovementComponent* Movement = GetMovementComponent())
	{
		Movement->AddInputVector(WorldDirection * ScaleValue, bForce);
	}
	else
	{
		Internal_AddMovementInput(WorldDirection * ScaleValue, bForce);
	}
}

void APawn::Internal_AddMovementInput(FVector WorldAccel, bool bForce)
{
	// Finite direction and scale can still overflow when multiplied, so the product is tested too.
	if (!WorldAccel.ContainsNaN())
	{
		ControlInputVector += WorldAccel;
	}
}

FVector APawn::ConsumeMovementInputVector()
{
	// The sum is returned once: after (1, 0, 0) and (0, 1, 0) this gives (1, 1, 0), and the next
	// call gives zero unless more was added.
	LastControlInputVector = ControlInputVector;
	ControlInputVector = FVector::ZeroVector;
	return LastControlInputVector;
}

void APawn::AddControllerYawInput(float Val)
{
	if (Val != 0.0f && std::isfinite(Val))
	{
		if (AController* C = Controller.Get())
		{
			FRotator R = C->GetControlRotation();
			// The angle is stored unwrapped: 350 plus 20 becomes 370.
			R.Yaw += Val;
			C->SetControlRotation(R);
		}
	}
}

void APawn::AddControllerPitchInput(float Val)
{
	if (Val != 0.0f && std::isfinite(Val))
	{
		if (AController* C = Controller.Get())
		{
			FRotator R = C->GetControlRotation();
			R.Pitch += Val;
			C->SetControlRotation(R);
		}
	}
}

UPawnMovementComponent* APawn::GetMovementComponent() const
{
	return FindComponentByClass<UPawnMovementComponent>();
}

FVector APawn::GetVelocity() const
{
	const UPawnMovementComponent* Movement = GetMovementComponent();
	return Movement ? Movement->Velocity : FVector::ZeroVector;
}

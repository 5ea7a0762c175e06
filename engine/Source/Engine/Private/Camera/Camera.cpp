/*
 * Works out what a player sees: UpdateCamera resolves the view target, takes the view from its
 * first active camera component, or else from eye and control rotation, and stores it in
 * CachedView. InitializeFor supplies the controller that the fallbacks rely on.
 */
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/PlayerCameraManager.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

APlayerCameraManager::APlayerCameraManager()
{
	PrimaryActorTick.bCanEverTick = false;
}

void APlayerCameraManager::InitializeFor(APlayerController* PC)
{
	PCOwner = PC;
	// Without a pawn the controller itself is the target; a null PC leaves the target null.
	SetViewTarget(PC && PC->GetPawn() ? static_cast<AActor*>(PC->GetPawn()) : static_cast<AActor*>(PC));
}

void APlayerCameraManager::SetViewTarget(AActor* NewViewTarget)
{
	ViewTarget = NewViewTarget;
}

void APlayerCameraManager::UpdateCamera(float DeltaTime) const
{
	FMinimalViewInfo View;
	View.FOV = DefaultFOV;
	AActor* Target = ViewTarget.Get();
	if (!Target)
	{
		Target = PCOwner.Get();
	}
	if (!Target)
	{
		// With no target and no owner, the cache gets a default view instead of keeping the
		// previous one.
		CachedView = View;
		return;
	}
	UCameraComponent* Camera = nullptr;
	for (UActorComponent* Component : Target->GetComponents())
	{
		UCameraComponent* Candidate = Cast<UCameraComponent>(Component);
		if (Candidate && Candidate->IsActive() && !Candidate->IsBeingDestroyed())
		{
			// The first match wins, so component order decides between several active cameras.
			Camera = Candidate;
			break;
		}
	}
	if (Camera)
	{
		Camera->GetCameraView(DeltaTime, View);
	}
	else if (const APlayerController* PC = PCOwner.Get(); PC && (Target == PC || Target == PC->GetPawn()))
	{
		if (const APawn* Pawn = PC->GetPawn())
		{
			Pawn->GetActorEyesViewPoint(View.Location, View.Rotation);
			// Replaces the rotation the eyes gave; only their location is kept.
			View.Rotation = PC->GetControlRotation();
		}
		else
		{
			View.Location = PC->GetActorLocation();
			View.Rotation = PC->GetControlRotation();
		}
	}
	else
	{
		Target->GetActorEyesViewPoint(View.Location, View.Rotation);
	}
	CachedView = View;
}

void UCameraComponent::SetFieldOfView(float InFieldOfView)
{
	// Both ends are excluded: 0, 180 and NaN leave the old angle in place, while 90 is stored.
	if (std::isfinite(InFieldOfView) && InFieldOfView > 0.0f && InFieldOfView < 180.0f)
	{
		FieldOfView = InFieldOfView;
	}
}

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) const
{
	DesiredView.Location = GetComponentLocation();
	DesiredView.Rotation = GetComponentRotation();
	if (bUsePawnControlRotation)
	{
		// An unpossessed pawn, or an owner that is no pawn, keeps the component's own rotation.
		if (const APawn* Pawn = Cast<APawn>(GetOwner()); Pawn && Pawn->GetController())
		{
			DesiredView.Rotation = Pawn->GetControlRotation();
		}
	}
	DesiredView.FOV = FieldOfView;
	DesiredView.AspectRatio = AspectRatio;
	DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
}

ACameraActor::ACameraActor()
{
	CameraComponent = CreateDefaultSubobject<UCameraComponent>(FName("CameraComponent"));
	RootComponent = CameraComponent;
	PrimaryActorTick.bCanEverTick = true;
}

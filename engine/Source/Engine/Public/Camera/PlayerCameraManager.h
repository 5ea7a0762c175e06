#pragma once

#include "GameFramework/Actor.h"

class APlayerController;

// What a camera shows: where from, which way, how wide (horizontal field of view in degrees).
struct FMinimalViewInfo
{
	FVector Location;
	FRotator Rotation;
	float FOV = 90.0f;
	float AspectRatio = 16.0f / 9.0f;
	bool bConstrainAspectRatio = false;
};

// Follows a player's view target and gives the camera the renderer and the HUD projection use.
class APlayerCameraManager : public AActor
{
	GENERATED_BODY(APlayerCameraManager, AActor)

public:
	APlayerCameraManager();

	float DefaultFOV = 90.0f;

	void InitializeFor(APlayerController* PC);
	APlayerController* GetOwningPlayerController() const { return PCOwner.Get(); }
	void SetViewTarget(AActor* NewViewTarget);
	AActor* GetViewTarget() const { return ViewTarget.Get(); }
	// Recomputes the view from the target: its active camera component when it has one, else the
	// controller's view for its pawn, else the target's eyes.
	void UpdateCamera(float DeltaTime) const;
	FVector GetCameraLocation() const { UpdateCamera(0.0f); return CachedView.Location; }
	FRotator GetCameraRotation() const { UpdateCamera(0.0f); return CachedView.Rotation; }
	float GetFOVAngle() const { UpdateCamera(0.0f); return CachedView.FOV; }
	const FMinimalViewInfo& GetCameraCacheView() const { UpdateCamera(0.0f); return CachedView; }

private:
	TWeakObjectPtr<APlayerController> PCOwner;
	TWeakObjectPtr<AActor> ViewTarget;
	mutable FMinimalViewInfo CachedView;
};

/*
 * A scene component that stores lens settings and can fill in a view through GetCameraView, which
 * subclasses may override.
 */
#pragma once

#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"

class UCameraComponent : public USceneComponent
{
	GENERATED_BODY(UCameraComponent, USceneComponent)

public:
	// Horizontal, in degrees.
	float FieldOfView = 90.0f;
	// Width over height: 16/9 is about 1.78, the same default as FMinimalViewInfo.
	float AspectRatio = 16.0f / 9.0f;
	bool bConstrainAspectRatio = false;
	// Takes the owning pawn's control rotation.
	bool bUsePawnControlRotation = false;

	void SetFieldOfView(float InFieldOfView);
	void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
	void SetConstraintAspectRatio(bool bInConstrain) { bConstrainAspectRatio = bInConstrain; }
	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) const;
};

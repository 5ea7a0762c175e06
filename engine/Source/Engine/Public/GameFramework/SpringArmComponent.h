#pragma once

#include "Components/SceneComponent.h"

// Holds its children at the end of an arm pointing back from its origin, along the pawn's control
// rotation when asked; with a collision test, the arm shortens in front of what blocks it.
class USpringArmComponent : public USceneComponent
{
	GENERATED_BODY(USpringArmComponent, USceneComponent)

public:
	USpringArmComponent();

	static const FName SocketName;

	float TargetArmLength = 300.0f;
	FVector SocketOffset;
	FVector TargetOffset;
	float ProbeSize = 12.0f;
	bool bDoCollisionTest = true;
	bool bUsePawnControlRotation = false;
	bool bInheritPitch = true;
	bool bInheritYaw = true;
	bool bInheritRoll = true;
	bool bEnableCameraLag = false;
	bool bEnableCameraRotationLag = false;
	float CameraLagSpeed = 10.0f;

	FTransform GetSocketTransform(FName InSocketName) const override;
	bool DoesSocketExist(FName InSocketName) const override { return InSocketName == SocketName; }
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	// Recomputes the arm's end now.
	void UpdateDesiredArmLocation(bool bDoTrace);

protected:
	void OnUpdateTransform(ETeleportType Teleport) override;

private:
	FRotator GetTargetRotation() const;
	FTransform ArmEnd;
	bool bUpdating = false;
};

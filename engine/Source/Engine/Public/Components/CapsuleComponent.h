#pragma once

#include "Components/ShapeComponent.h"

// A capsule standing along its local z. Its half height includes the hemispheres. Scaled: the radius by
// the smaller of the horizontal world scales, the half height by the vertical one.
class UCapsuleComponent : public UShapeComponent
{
	GENERATED_BODY(UCapsuleComponent, UShapeComponent)

public:
	UCapsuleComponent();

	void InitCapsuleSize(float InRadius, float InHalfHeight);
	void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
	void SetCapsuleRadius(float Radius, bool bUpdateOverlaps = true) { SetCapsuleSize(Radius, CapsuleHalfHeight, bUpdateOverlaps); }
	void SetCapsuleHalfHeight(float HalfHeight, bool bUpdateOverlaps = true) { SetCapsuleSize(CapsuleRadius, HalfHeight, bUpdateOverlaps); }

	float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
	float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
	float GetScaledCapsuleRadius() const;
	float GetScaledCapsuleHalfHeight() const;
	void GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
	void GetUnscaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
	FCollisionShape GetCollisionShape(float Inflation = 0.0f) const;

protected:
	bool GetBodyShape(FBodyShape& OutShape) const override;

	float CapsuleRadius = 22.0f;
	float CapsuleHalfHeight = 44.0f;
};

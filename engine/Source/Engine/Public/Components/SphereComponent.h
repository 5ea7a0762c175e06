/*
 * Describes a sphere by one unscaled radius that the getters, collision shape and physics body
 * start from. Scaling by the smallest axis keeps it round: radius 32 at world scale (2, 1, 3)
 * stays 32.
 */
#pragma once

#include "Components/ShapeComponent.h"

class USphereComponent : public UShapeComponent
{
	GENERATED_BODY(USphereComponent, UShapeComponent)

public:
	USphereComponent();

	void InitSphereRadius(float InSphereRadius) { SetSphereRadius(InSphereRadius); }
	void SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps = true);
	float GetUnscaledSphereRadius() const { return SphereRadius; }
	// Radius times the smallest world scale.
	float GetScaledSphereRadius() const;
	FCollisionShape GetCollisionShape(float Inflation = 0.0f) const;

protected:
	bool GetBodyShape(FBodyShape& OutShape) const override;
	FTransform GetBodyTransform() const override;
	void OnUpdateTransform(ETeleportType Teleport) override;

	float SphereRadius = 32.0f;
};

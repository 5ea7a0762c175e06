/*
 * A box-shaped component that stores its half sizes unscaled and multiplies in the component's
 * scale when the scaled extent is read.
 */
#pragma once

#include "Components/ShapeComponent.h"

class UBoxComponent : public UShapeComponent
{
	GENERATED_BODY(UBoxComponent, UShapeComponent)

public:
	UBoxComponent();

	// Half sizes.
	void SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps = true);
	void InitBoxExtent(const FVector& InBoxExtent) { SetBoxExtent(InBoxExtent); }
	FVector GetUnscaledBoxExtent() const { return BoxExtent; }
	// The absolute value keeps a mirrored scale from giving negative half sizes: 32 at scale -2
	// gives 64.
	FVector GetScaledBoxExtent() const { return BoxExtent * GetComponentScale().GetAbs(); }
	FCollisionShape GetCollisionShape(float Inflation = 0.0f) const;

protected:
	bool GetBodyShape(FBodyShape& OutShape) const override;

	FVector BoxExtent = FVector(32.0);
};

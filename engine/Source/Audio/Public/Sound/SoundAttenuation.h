#pragma once

#include "UObject/Object.h"

// How a located sound fades with distance: full volume inside the sphere of radius
// AttenuationShapeExtents.X, then linearly down to silence over FalloffDistance beyond it.
struct FSoundAttenuationSettings
{
	bool bAttenuate = true;
	bool bSpatialize = true;
	FVector AttenuationShapeExtents{400.0, 0.0, 0.0};
	float FalloffDistance = 3600.0f;

	// Where the linear fall-off starts and ends, in world units (never negative, end after start).
	double GetReferenceDistance() const;
	double GetMaxDistance() const;
	// The volume factor at Distance from the sound (1 inside the sphere, 0 from the end on).
	float Evaluate(double Distance) const;
};

class USoundAttenuation : public UObject
{
	GENERATED_BODY(USoundAttenuation, UObject)

public:
	FSoundAttenuationSettings Attenuation;
};

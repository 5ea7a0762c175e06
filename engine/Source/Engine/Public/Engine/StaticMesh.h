#pragma once

#include "UObject/Object.h"

class UMaterialInterface;

// A mesh asset. The engine's basic shapes are 100 units across, centred on their origin: a cube of
// +-50, a sphere of radius 50, a cylinder of radius 50 and height 100 along z, and a cone with its
// radius-50 base at z = -50 and its apex at +50.
class UStaticMesh : public UObject
{
	GENERATED_BODY(UStaticMesh, UObject)

public:
	// Half size of the bounding box.
	FVector BoundsExtent = FVector(50.0);
	UMaterialInterface* DefaultMaterial = nullptr;
	UMaterialInterface* GetMaterial(int32 Index) const { return Index == 0 ? DefaultMaterial : nullptr; }
	int32 GetNumSections() const { return 1; }
};

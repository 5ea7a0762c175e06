#pragma once

#include "Components/PrimitiveComponent.h"

class UStaticMesh;

// Draws a mesh asset; its collision is the mesh's simple shape (the basic shapes' own, or the bounds box).
class UStaticMeshComponent : public UPrimitiveComponent
{
	GENERATED_BODY(UStaticMeshComponent, UPrimitiveComponent)

public:
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	int32 GetNumMaterials() const override;

protected:
	bool GetBodyShape(FBodyShape& OutShape) const override;

	UStaticMesh* StaticMesh = nullptr;
};

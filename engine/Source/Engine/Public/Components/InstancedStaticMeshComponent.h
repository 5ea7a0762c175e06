#pragma once

#include "Components/StaticMeshComponent.h"

struct FInstancedStaticMeshInstanceData
{
	// Relative to the component.
	FTransform Transform;
};

// One mesh drawn at many transforms. Collision stands at every instance.
class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
	GENERATED_BODY(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
	TArray<FInstancedStaticMeshInstanceData> PerInstanceSMData;
	// Instances farther than the end distance from the camera are not drawn (0 keeps them all).
	int32 InstanceStartCullDistance = 0;
	int32 InstanceEndCullDistance = 0;

	// INDEX_NONE for a non-finite transform.
	virtual int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
	TArray<int32> AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace = false);
	virtual bool UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace = false, bool bMarkRenderStateDirty = false, bool bTeleport = false);
	bool GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace = false) const;
	virtual void ClearInstances();
	int32 GetInstanceCount() const { return PerInstanceSMData.Num(); }
	void SetCullDistances(int32 StartCullDistance, int32 EndCullDistance);

protected:
	bool IsInstancedBody() const override { return true; }
	void OnBodyCreated() override;
	bool SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit) override;
};
